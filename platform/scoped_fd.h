// The one owner of a file descriptor.
#ifndef QUILLOVAR_PLATFORM_SCOPED_FD_H_
#define QUILLOVAR_PLATFORM_SCOPED_FD_H_

#include <unistd.h>

#include <utility>

namespace quillovar {

// Closes the descriptor it holds when it goes, ignoring the result. Where a
// close can report a failed write (a file just written), close release()
// by hand and check it.
class ScopedFD {
 public:
  ScopedFD() = default;
  explicit ScopedFD(int fd) : fd_(fd) {}
  ScopedFD(ScopedFD&& other) noexcept : fd_(other.release()) {}
  ScopedFD& operator=(ScopedFD&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ScopedFD(const ScopedFD&) = delete;
  ScopedFD& operator=(const ScopedFD&) = delete;
  ~ScopedFD() { reset(); }

  bool is_valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (is_valid()) {
      close(fd_);
    }
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace quillovar

#endif  // QUILLOVAR_PLATFORM_SCOPED_FD_H_
