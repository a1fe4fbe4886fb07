#include "view/library_version.h"

#include <string_view>

#include "platform/shared_library.h"
#include "view/xslt_api.h"

namespace quillovar {
namespace {

// The libxml2 that Debian's libxslt1.1 is linked with; the view uses it
// through libxslt's handle.
constexpr std::string_view kXmlLibrary = "libxml2.so.2";

// "libxslt 1.1.35" from the file found for soname "libxslt.so.1".
std::string Named(std::string_view soname) {
  const std::string file = FindSharedLibrary(soname);
  if (file.empty()) {
    return std::string(soname) + " (caricata al bisogno)";
  }
  const std::string version = SharedLibraryVersion(file, soname);
  if (version.empty()) {
    return file;
  }
  return std::string(soname.substr(0, soname.find(".so."))) + " " + version;
}

}  // namespace

std::string ViewLibraryVersions() {
  return Named(kXsltLibrary) + ", " + Named(kXmlLibrary);
}

}  // namespace quillovar
