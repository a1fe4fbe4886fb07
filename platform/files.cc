#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "text/error.h"
#include "text/large_buffer.h"
#include "text/path_text.h"

namespace quillovar {

bool IsFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ErrnoMessage(int error) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

std::string FolderOrWorkingFolder(std::string_view path) {
  const std::string_view folder = FolderPart(path);
  return folder.empty() ? std::string("./") : std::string(folder);
}

int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') {
    return path;
  }
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) {
    return path;
  }
  return std::string(cwd) + "/" + path;
}

int ReadWholeFile(const std::string& path, std::string* out) {
  const ScopedFD fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.is_valid()) {
    return errno;
  }
  struct stat st;
  const bool sized = fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
  // One byte more than the size, so that the end shows without a regrowth.
  out->resize(sized ? static_cast<size_t>(st.st_size) + 1 : 65536);
  size_t used = 0;
  for (;;) {
    if (used == out->size()) {
      out->resize(out->size() * 2);
    }
    const ssize_t n = read(fd.get(), out->data() + used, out->size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  out->resize(used);
  return 0;
}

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
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      Map(fd, static_cast<size_t>(st.st_size), out) == 0) {
    close(fd);
    return 0;
  }
  close(fd);
  // Pipes and devices cannot be mapped: read whole, then held in storage
  // of our own.
  std::string bytes;
  const int error = ReadWholeFile(path, &bytes);
  if (error == 0) {
    *out = FileBytes(bytes);
  }
  return error;
}

int CreateFolder(const std::string& path) {
  return mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Fail(Stage stage, int error) {
  stage_ = stage;
  error_ = error;
  Discard();
  return false;
}

void AtomicFile::Discard() {
  fd_.reset();
  if (!temp_.empty()) {
    unlink(temp_.path().c_str());
    temp_.Release();
  }
}

namespace {

// Whether a file can be made without a name and named once complete: the
// file system must know O_TMPFILE (tried at each Open) and /proc must be
// there to name it by.
bool CanNameUnnamedFiles() {
  static const bool can = access("/proc/self/fd", X_OK) == 0;
  return can;
}

std::string DescriptorPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

// Gives the file a temporary name through make(name), which returns 0 or
// the errno of its failure.
bool AtomicFile::TakeTemporaryName(
    const std::function<int(const std::string&)>& make) {
  if (const int error = temp_.Take(FolderPart(final_path_), ".tmp", make)) {
    return Fail(Stage::kCreate, error);
  }
  return true;
}

bool AtomicFile::Open(const std::string& final_path) {
  final_path_ = final_path;
  const std::string_view name = NamePart(final_path);
  if (name.empty() || name == "." || name == "..") {
    return Fail(Stage::kCreate, EISDIR);
  }
  // Readable too, so that what was written can be mapped (MapWritten).
  // Without a name until complete, where the file system allows: a run
  // killed half-way then leaves nothing behind.
  if (CanNameUnnamedFiles()) {
    fd_.reset(open(FolderOrWorkingFolder(final_path).c_str(),
                   O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (fd_.is_valid()) {
      return true;
    }
  }
  return TakeTemporaryName([this](const std::string& temp) {
    fd_.reset(open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    return fd_.is_valid() ? 0 : errno;
  });
}

bool AtomicFile::NameUnnamedFile(bool taken) {
  const std::string source = DescriptorPath(fd_.get());
  // The final name at once, when it is free.
  if (!taken && linkat(AT_FDCWD, source.c_str(), AT_FDCWD, final_path_.c_str(),
                       AT_SYMLINK_FOLLOW) == 0) {
    struct stat ours;
    const bool known = fstat(fd_.get(), &ours) == 0;
    // Closed by hand: on some file systems close is where a write fails.
    if (close(fd_.release()) != 0) {
      // Nothing stood there before: take the name back, if it is still ours.
      const int error = errno;
      struct stat st;
      if (known && lstat(final_path_.c_str(), &st) == 0 &&
          st.st_dev == ours.st_dev && st.st_ino == ours.st_ino) {
        unlink(final_path_.c_str());
      }
      return Fail(Stage::kWrite, error);
    }
    return true;
  }
  if (!taken && errno != EEXIST) {
    return Fail(Stage::kCreate, errno);
  }
  // Something stands there: a temporary name, for the swap or the rename
  // that decides.
  return TakeTemporaryName([&source](const std::string& temp) {
    return linkat(AT_FDCWD, source.c_str(), AT_FDCWD, temp.c_str(),
                  AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
  });
}

bool AtomicFile::Write(std::string_view data) {
  if (const int error = WriteAll(fd_.get(), data)) {
    return Fail(Stage::kWrite, error);
  }
  written_ += data.size();
  return true;
}

bool AtomicFile::Write(std::span<const std::string_view> pieces) {
  // A content in thousands of small pieces goes out a thousand pieces a
  // call; a piece the kernel took only part of is finished on its own.
  constexpr size_t kBatch = 1024;
  struct iovec batch[kBatch];
  while (!pieces.empty()) {
    size_t count = 0;
    for (; count < kBatch && count < pieces.size(); ++count) {
      batch[count].iov_base = const_cast<char*>(pieces[count].data());
      batch[count].iov_len = pieces[count].size();
    }
    const ssize_t n = writev(fd_.get(), batch, static_cast<int>(count));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(Stage::kWrite, errno);
    }
    written_ += static_cast<size_t>(n);
    size_t left = static_cast<size_t>(n);
    while (!pieces.empty() && left >= pieces.front().size()) {
      left -= pieces.front().size();
      pieces = pieces.subspan(1);
    }
    if (left > 0) {
      if (!Write(pieces.front().substr(left))) return false;
      pieces = pieces.subspan(1);
    }
  }
  return true;
}

int AtomicFile::MapWritten(FileBytes* out) const {
  return FileBytes::Map(fd_.get(), written_, out);
}

bool AtomicFile::Commit() {
  // Looked at once, before naming: a rerun finds its earlier files, and only
  // a regular file is swapped out.
  struct stat st;
  const bool taken = lstat(final_path_.c_str(), &st) == 0;
  const bool earlier_file = taken && S_ISREG(st.st_mode);
  if (temp_.empty()) {
    if (!NameUnnamedFile(taken)) {
      return false;
    }
    if (!fd_.is_valid()) {
      return true;  // it took the final name
    }
  }
  if (close(fd_.release()) != 0) {
    return Fail(Stage::kWrite, errno);
  }
  switch (earlier_file ? ReplaceByExchange() : Exchange::kNotDone) {
    case Exchange::kDone:
      temp_.Release();
      return true;
    case Exchange::kStuck:
      // The new file has the final name, the earlier one our temporary
      // name, and it cannot be removed or swapped back: say so.
      temp_.Release();
      return Fail(Stage::kCreate, error_);
    case Exchange::kNotDone:
      break;
  }
  if (rename(temp_.path().c_str(), final_path_.c_str()) != 0) {
    return Fail(Stage::kCreate, errno);
  }
  temp_.Release();
  return true;
}

AtomicFile::Exchange AtomicFile::ReplaceByExchange() {
  // Renaming over an existing file makes ext4 start writing the new file's
  // data out at once (its guard for programs that never sync), which stalls a
  // rerun over a large invoice for as long as the disk takes. Swapping the two
  // names is just as atomic for anyone reading the file, and the earlier file
  // is then removed under our temporary name.
  if (renameat2(AT_FDCWD, temp_.path().c_str(), AT_FDCWD, final_path_.c_str(),
                RENAME_EXCHANGE) != 0) {
    return Exchange::kNotDone;
  }
  if (unlink(temp_.path().c_str()) != 0) {
    // Someone put something else there in the meantime (a folder cannot be
    // unlinked): give it its name back and let the plain rename decide.
    const int error = errno;
    if (renameat2(AT_FDCWD, temp_.path().c_str(), AT_FDCWD, final_path_.c_str(),
                  RENAME_EXCHANGE) != 0) {
      error_ = error;
      return Exchange::kStuck;
    }
    return Exchange::kNotDone;
  }
  return Exchange::kDone;
}

void ThrowFileFailure(const AtomicFile& file, const std::string& path) {
  const std::string reason = ErrnoMessage(file.error());
  if (file.stage() == AtomicFile::Stage::kCreate) {
    throw Error("EFCreateError",
                "Cannot create file \"" + AbsolutePath(path) + "\". " + reason);
  }
  throw Error("EWriteError",
              "Cannot write file \"" + AbsolutePath(path) + "\". " + reason);
}

}  // namespace quillovar
