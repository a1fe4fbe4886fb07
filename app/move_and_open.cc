#include "app/move_and_open.h"

#include <sys/stat.h>

#include "platform/move_file.h"
#include "platform/spawn.h"
#include "text/path_text.h"

namespace quillovar {

bool IsSameFolder(const std::string& folder, const std::string& destination) {
  struct stat a;
  struct stat b;
  // A bare file name lies in the working folder.
  const std::string here = folder.empty() ? std::string(".") : folder;
  return stat(here.c_str(), &a) == 0 && stat(destination.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int MoveInvoiceFile(const std::string& file, const std::string& destination) {
  return MoveFile(file, destination + std::string(NamePart(file)));
}

int OpenWithDefaultProgram(const std::string& file) {
  // xdg-open would read a name starting with "-" as an option, and it takes
  // no "--"; a path in the same folder cannot be mistaken.
  const std::string argument = file.starts_with('-') ? "./" + file : file;
  return SpawnDetached({"xdg-open", argument});
}

}  // namespace quillovar
