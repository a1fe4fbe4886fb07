/*
 * Drives single read and write calls, each restarted after EINTR, until every byte is written or
 * the descriptor reports its end.
 */
#include "platform/io.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quillovar {

int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n =
        RestartInterrupted([&] { return write(fd, data.data(), data.size()); });
    if (n < 0) {
      return errno;
    }
    // A partial write is followed by another for the bytes still left.
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int ReadAll(int fd, std::string* out) {
  struct stat st;
  // A regular file sizes the buffer at its length plus one: a 100-byte file fills 100 of 101
  // bytes, and the next read returns 0 with no regrowth.
  const bool sized = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // One byte more than the size, so that the end shows without a regrowth.
  out->resize(sized ? static_cast<size_t>(st.st_size) + 1 : 65536);
  size_t used = 0;
  for (;;) {
    if (used == out->size()) {
      out->resize(out->size() * 2);
    }
    const ssize_t n = RestartInterrupted(
        [&] { return read(fd, out->data() + used, out->size() - used); });
    if (n < 0) {
      return errno;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  out->resize(used);
  return 0;
}

}  // namespace quillovar
