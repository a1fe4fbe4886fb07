/*
 * Reads the /proc/self/exe link; a failed read, or a target filling the buffer and possibly cut,
 * gives empty.
 */
#include "platform/program_path.h"

#include <unistd.h>

namespace quillovar {

std::string ProgramPath() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) {
    return std::string();
  }
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace quillovar
