#include "app/move_and_open.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"
#include "platform/move_file.h"
#include "platform/spawn.h"
#include "text/path_text.h"

namespace quillovar {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file that file names: itself, or for a symbolic link the file at
// the end of the chain. Returns 0 or errno.
int FileNamed(const std::string& file, std::string* out) {
  struct stat st;
  if (lstat(file.c_str(), &st) != 0) {
    return errno;
  }
  if (!S_ISLNK(st.st_mode)) {
    *out = file;
    return 0;
  }
  char* resolved = realpath(file.c_str(), nullptr);
  if (resolved == nullptr) {
    return errno;
  }
  *out = resolved;
  free(resolved);
  return 0;
}

}  // namespace

bool IsInFolder(const std::string& file, const std::string& destination) {
  std::string named;
  struct stat a;
  struct stat b;
  return FileNamed(file, &named) == 0 &&
         stat(FolderOrWorkingFolder(named).c_str(), &a) == 0 &&
         stat(destination.c_str(), &b) == 0 && SameFile(a, b);
}

int MoveInvoiceFile(const std::string& file, const std::string& destination) {
  std::string source;
  if (const int error = FileNamed(file, &source)) {
    return error;
  }
  const std::string target = destination + std::string(NamePart(file));
  // Moving a file onto itself (a link to the archive's file, a second hard
  // link of it) must leave it where it is, not replace it with itself.
  struct stat from;
  struct stat to;
  if (stat(source.c_str(), &from) == 0 && stat(target.c_str(), &to) == 0 &&
      SameFile(from, to)) {
    return 0;
  }
  return MoveFile(source, target);
}

int OpenWithDefaultProgram(const std::string& file) {
  // xdg-open would read a name starting with "-" as an option, and it takes
  // no "--"; a path in the same folder cannot be mistaken.
  const std::string argument = file.starts_with('-') ? "./" + file : file;
  return SpawnDetached({"xdg-open", argument});
}

}  // namespace quillovar
