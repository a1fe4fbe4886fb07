#include "platform/move_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/files.h"
#include "platform/scoped_fd.h"
#include "platform/temporary_name.h"

namespace quillovar {
namespace {

// Syncs the folder, so that a rename into it survives a power cut. A file
// system that cannot sync folders (EINVAL) has nothing to make durable.
int SyncFolder(const std::string& folder) {
  const ScopedFD fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.is_valid()) {
    return errno;
  }
  if (fsync(fd.get()) != 0 && errno != EINVAL) {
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
    if (const int error =
            WriteAll(to_fd, std::string_view(buffer, static_cast<size_t>(n)))) {
      return error;
    }
  }
}

// Fills to_fd with a copy of the open file from_fd, as a move would leave
// it, and makes it durable; closes to_fd.
int FillCopy(int from_fd, ScopedFD to_fd) {
  struct stat st;
  if (fstat(from_fd, &st) != 0) {
    return errno;
  }
  if (const int error = CopyBytes(from_fd, to_fd.get())) {
    return error;
  }
  // Keep what a move keeps. An ordinary user may not give the copy away
  // (EPERM); it is then theirs, as any copy they make would be.
  if (fchown(to_fd.get(), st.st_uid, st.st_gid) != 0 && errno != EPERM) {
    return errno;
  }
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (fchmod(to_fd.get(), st.st_mode & 0777) != 0 ||
      futimens(to_fd.get(), times) != 0 || fsync(to_fd.get()) != 0) {
    return errno;
  }
  // Closed by hand: on some file systems close is where a write fails.
  return close(to_fd.release()) == 0 ? 0 : errno;
}

// The copy, made whole and durable under a temporary name in to's folder,
// then renamed over to. From is not touched.
int CopyIntoPlace(const std::string& from, const std::string& to) {
  const ScopedFD from_fd(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from_fd.is_valid()) {
    return errno;
  }
  const std::string folder = FolderOrWorkingFolder(to);
  ScopedFD temp_fd;
  TemporaryName temp;
  if (const int error =
          temp.Take(folder, ".move", [&temp_fd](const std::string& name) {
            temp_fd.reset(open(name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            return temp_fd.is_valid();
          })) {
    return error;
  }
  int error = FillCopy(from_fd.get(), std::move(temp_fd));
  if (error == 0 && rename(temp.path().c_str(), to.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    unlink(temp.path().c_str());
    return error;
  }
  temp.Release();  // it is to now
  if (const int sync_error = SyncFolder(folder)) {
    unlink(to.c_str());
    return sync_error;
  }
  return 0;
}

}  // namespace

int MoveFile(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) == 0) {
    // The file has moved whatever happens now; a folder that cannot be
    // synced only risks the rename being undone by a power cut.
    SyncFolder(FolderOrWorkingFolder(to));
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
