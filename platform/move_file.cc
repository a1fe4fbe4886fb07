#include "platform/move_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include "text/path_text.h"

namespace quillovar {
namespace {

struct FdClose {
  void operator()(const int* fd) const { close(*fd); }
};
using FdOwner = std::unique_ptr<const int, FdClose>;

// Removes a temporary file unless the copy was renamed into place.
struct Unlink {
  void operator()(const std::string* path) const { unlink(path->c_str()); }
};
using TempFileOwner = std::unique_ptr<const std::string, Unlink>;

// The folder part of path, ending with "/"; "./" for a bare name.
std::string FolderOf(const std::string& path) {
  const std::string_view folder = FolderPart(path);
  return folder.empty() ? std::string("./") : std::string(folder);
}

// Syncs the folder, so that a rename into it survives a power cut. A file
// system that cannot sync folders (EINVAL) has nothing to make durable.
int SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  const FdOwner owner(&fd);
  if (fsync(fd) != 0 && errno != EINVAL) {
    return errno;
  }
  return 0;
}

int CopyBytes(int from_fd, int to_fd) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(from_fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) {
      return 0;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t written = write(to_fd, buffer + done, n - done);
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += written;
    }
  }
}

// Creates a new file under a short name of our own in folder (ending with
// "/"); the dot keeps it out of casual listings.
int CreateTemporary(const std::string& folder, int* fd, std::string* path) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = folder + ".quillovar-" + std::to_string(getpid()) +
                            "-" + std::to_string(counter++) + ".move";
    *fd =
        open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (*fd >= 0) {
      *path = std::move(candidate);
      return 0;
    }
    if (errno != EEXIST) {
      return errno;
    }
  }
  return EEXIST;
}

// The copy, made whole and durable under a temporary name in to's folder,
// then renamed over to. From is not touched.
int CopyIntoPlace(const std::string& from, const std::string& to) {
  const int from_fd = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (from_fd < 0) {
    return errno;
  }
  const FdOwner from_owner(&from_fd);
  struct stat st;
  if (fstat(from_fd, &st) != 0) {
    return errno;
  }

  const std::string folder = FolderOf(to);
  int temp_fd = -1;
  std::string temp_path;
  if (const int error = CreateTemporary(folder, &temp_fd, &temp_path)) {
    return error;
  }
  TempFileOwner temp(&temp_path);
  FdOwner temp_owner(&temp_fd);
  if (const int error = CopyBytes(from_fd, temp_fd)) {
    return error;
  }
  // Keep what a move keeps. An ordinary user may not give the copy away
  // (EPERM); it is then theirs, as any copy they make would be.
  if (fchown(temp_fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) {
    return errno;
  }
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (fchmod(temp_fd, st.st_mode & 0777) != 0 ||
      futimens(temp_fd, times) != 0 || fsync(temp_fd) != 0) {
    return errno;
  }
  // Closed by hand: on some file systems close is where a write fails.
  if (close(*temp_owner.release()) != 0) {
    return errno;
  }
  if (rename(temp_path.c_str(), to.c_str()) != 0) {
    return errno;
  }
  temp.release();  // it is to now
  if (const int error = SyncFolder(folder)) {
    unlink(to.c_str());
    return error;
  }
  return 0;
}

}  // namespace

int MoveFile(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) == 0) {
    // The file has moved whatever happens now; a folder that cannot be
    // synced only risks the rename being undone by a power cut.
    SyncFolder(FolderOf(to));
    return 0;
  }
  if (errno != EXDEV) {
    return errno;
  }
  if (const int error = CopyIntoPlace(from, to)) {
    return error;
  }
  if (unlink(from.c_str()) != 0) {
    // The file must be in one place only: take the copy back, so that the
    // failure leaves the file where it was.
    const int error = errno;
    unlink(to.c_str());
    return error;
  }
  return 0;
}

}  // namespace quillovar
