#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/io.h"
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

Error FileError(std::string kind, std::string_view action,
                const std::string& path, int error) {
  return Error(std::move(kind), std::string(action) + " \"" +
                                    AbsolutePath(path) + "\". " +
                                    ErrnoMessage(error));
}

std::string FolderOrWorkingFolder(std::string_view path) {
  const std::string_view folder = FolderPart(path);
  return folder.empty() ? std::string("./") : std::string(folder);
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
  return ReadAll(fd.get(), out);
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
    const ssize_t n = RestartInterrupted(
        [&] { return writev(fd_.get(), batch, static_cast<int>(count)); });
    if (n < 0) {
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
  if (file.stage() == AtomicFile::Stage::kCreate) {
    throw FileError("EFCreateError", "Cannot create file", path, file.error());
  }
  throw FileError("EWriteError", "Cannot write file", path, file.error());
}

}  // namespace quillovar
