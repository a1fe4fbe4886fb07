// Transfers through file descriptors: one primitive that restarts a system
// call a signal interrupted, and the whole-transfer loops built on it.
#ifndef QUILLOVAR_PLATFORM_IO_H_
#define QUILLOVAR_PLATFORM_IO_H_

#include <cerrno>
#include <string>
#include <string_view>

namespace quillovar {

// Calls call() (a read, write, writev or flock: a system call that returns
// a negative number and sets errno on failure) again for as long as it
// fails with EINTR, a signal that came before it did anything; returns its
// result, with errno that of the failure when it is negative. Partial
// transfers are the caller's business.
template <typename Call>
auto RestartInterrupted(const Call& call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) {
      return result;
    }
  }
}

// Writes every byte of data to fd, going on after interruptions and partial
// writes. Returns 0 or the errno of the failed write.
int WriteAll(int fd, std::string_view data);

// Reads what is left to read of fd, up to its end, into *out. Returns 0 or
// the errno of the failed read.
int ReadAll(int fd, std::string* out);

}  // namespace quillovar

#endif  // QUILLOVAR_PLATFORM_IO_H_
