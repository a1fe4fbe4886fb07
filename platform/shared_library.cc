#include "platform/shared_library.h"

#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "text/path_text.h"

namespace quillovar {
namespace {

// Where Debian's loader looks besides its cache, in its order. The
// multiarch folder comes from the compiler that built the program.
std::vector<std::string> LibraryFolders() {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("LD_LIBRARY_PATH")) {
    std::string_view rest = path;
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      const std::string_view folder = rest.substr(0, colon);
      // A relative entry would be the working folder's business: the
      // answer must not depend on where the program runs.
      if (folder.starts_with('/')) folders.emplace_back(folder);
      rest.remove_prefix(colon == std::string_view::npos ? rest.size()
                                                         : colon + 1);
    }
  }
  const std::string arch = QUILLOVAR_LIBRARY_ARCHITECTURE;
  for (const char* base : {"/usr/local/lib", "/lib", "/usr/lib"}) {
    if (!arch.empty()) folders.push_back(std::string(base) + "/" + arch);
    folders.emplace_back(base);
  }
  return folders;
}

}  // namespace

std::string FindSharedLibrary(std::string_view soname) {
  for (const std::string& folder : LibraryFolders()) {
    const std::string candidate = folder + "/" + std::string(soname);
    if (!IsFile(candidate)) continue;
    char* resolved = realpath(candidate.c_str(), nullptr);
    if (resolved == nullptr) continue;
    std::string file(resolved);
    free(resolved);
    return file;
  }
  return std::string();
}

std::string SharedLibraryVersion(std::string_view file,
                                 std::string_view soname) {
  const std::string_view name = NamePart(file);
  const std::string_view stem = soname.substr(0, soname.find(".so.") + 3);
  if (soname.find(".so.") == std::string_view::npos ||
      !name.starts_with(stem) || name.size() <= stem.size() + 1 ||
      name[stem.size()] != '.') {
    return std::string();
  }
  return std::string(name.substr(stem.size() + 1));
}

}  // namespace quillovar
