#include "platform/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/io.h"
#include "platform/scoped_fd.h"
#include "text/large_buffer.h"

namespace quillovar {

FileBytes::FileBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  owned_ = AllocateLarge(bytes.size());
  std::memcpy(owned_.get(), bytes.data(), bytes.size());
  view_ = std::string_view(owned_.get(), bytes.size());
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : mapped_(std::move(other.mapped_)),
      owned_(std::move(other.owned_)),
      view_(std::exchange(other.view_, {})) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  // Taken before the storage it may point into is released.
  const std::string_view view = std::exchange(other.view_, {});
  mapped_ = std::move(other.mapped_);
  owned_ = std::move(other.owned_);
  view_ = view;
  return *this;
}

void FileBytes::Unmap::operator()(const char* p) const {
  munmap(const_cast<char*>(p), size);
}

int FileBytes::Map(int fd, size_t size, FileBytes* out) {
  *out = FileBytes();
  // Populated at once: one call instead of a page fault every few pages.
  void* p = size == 0 ? MAP_FAILED
                      : mmap(nullptr, size, PROT_READ,
                             MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (p == MAP_FAILED) {
    return size == 0 ? EINVAL : errno;
  }
  out->mapped_ = std::unique_ptr<const char, Unmap>(static_cast<const char*>(p),
                                                    Unmap{size});
  out->view_ = std::string_view(out->mapped_.get(), size);
  return 0;
}

int FileBytes::Read(const std::string& path, FileBytes* out) {
  *out = FileBytes();
  const ScopedFD fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.is_valid()) {
    return errno;
  }
  struct stat st;
  if (fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      Map(fd.get(), static_cast<size_t>(st.st_size), out) == 0) {
    return 0;
  }
  // Pipes and devices cannot be mapped: read whole, then held in storage
  // of our own. A mapping leaves the file's offset where it was.
  std::string bytes;
  if (const int error = ReadAll(fd.get(), &bytes)) {
    return error;
  }
  *out = FileBytes(bytes);
  return 0;
}

}  // namespace quillovar
