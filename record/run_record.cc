/*
 * Resolves a run's file names through AbsolutePath after stripping every leading "./", so
 * "././a.xml" becomes "a.xml".
 */
#include "record/run_record.h"

#include "platform/files.h"

namespace quillovar {

std::string AbsoluteName(const std::string& name) {
  std::string_view relative = name;
  while (relative.starts_with("./")) {
    relative.remove_prefix(2);
  }
  return AbsolutePath(std::string(relative));
}

}  // namespace quillovar
