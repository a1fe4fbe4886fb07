#include "platform/move_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/files.h"
#include "platform/io.h"
#include "platform/scoped_fd.h"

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

// Copies what is left to read of from_fd into file.
int CopyBytes(int from_fd, AtomicFile* file) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = RestartInterrupted(
        [&] { return read(from_fd, buffer, sizeof buffer); });
    if (n < 0) {
      return errno;
    }
    if (n == 0) {
      return 0;
    }
    if (!file->Write(std::string_view(buffer, static_cast<size_t>(n)))) {
      return file->error();
    }
  }
}

// A whole, durable copy of the open file from_fd, whose status is st, at
// to, replacing what stood there, with what a move keeps: permission bits,
// times and, where allowed, owner. The copy has no name until it is
// complete, so nothing in to's folder changes unless it succeeds.
int CopyIntoPlace(int from_fd, const struct stat& st, const std::string& to) {
  AtomicFile copy;
  if (!copy.Open(to)) {
    return copy.error();
  }
  if (const int error = CopyBytes(from_fd, &copy)) {
    return error;
  }
  // An ordinary user may not give the copy away (EPERM); it is then
  // theirs, as any copy they make would be.
  if (fchown(copy.fd(), st.st_uid, st.st_gid) != 0 && errno != EPERM) {
    return errno;
  }
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (fchmod(copy.fd(), st.st_mode & 0777) != 0 ||
      futimens(copy.fd(), times) != 0 || fsync(copy.fd()) != 0) {
    return errno;
  }
  if (!copy.Commit()) {
    return copy.error();
  }
  return SyncFolder(FolderOrWorkingFolder(to));
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether path, without following a link, still names the file held.
bool StillNames(const std::string& path, const struct stat& held) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && SameFile(st, held);
}

// Waits for the lock on the open file fd, whose status is st, and checks
// that from still names it: of several runs moving one file, one at a time
// goes on from here, and the others find the name gone (ENOENT) once the
// first has moved it. A file other than the one opened that has come to
// stand at from meanwhile is not this move's business either.
int LockTheSource(int fd, const struct stat& st, const std::string& from) {
  if (RestartInterrupted([fd] { return flock(fd, LOCK_EX); }) != 0) {
    return errno;
  }
  return StillNames(from, st) ? 0 : ENOENT;
}

// Whether this process may remove the name from, asked before anything is
// copied so that a source that cannot be given up leaves the destination
// alone: write and search permission on its folder (a read-only mount says
// EROFS), and in a folder with the sticky bit (a shared inbox, /tmp) the
// file or the folder its own, unless it is root.
int CheckRemovable(const std::string& from, const struct stat& file) {
  const std::string folder = FolderOrWorkingFolder(from);
  struct stat st;
  if (access(folder.c_str(), W_OK | X_OK) != 0 ||
      stat(folder.c_str(), &st) != 0) {
    return errno;
  }
  const uid_t me = geteuid();
  if ((st.st_mode & S_ISVTX) != 0 && me != 0 && me != file.st_uid &&
      me != st.st_uid) {
    return EPERM;
  }
  return 0;
}

// The invoice never stands under any name but its own: it stays at from,
// locked against other runs, until its copy stands whole at to, and only
// then is from removed. A run killed at any point leaves it at from, at to,
// or in both.
int MoveAcrossFileSystems(const std::string& from, const std::string& to) {
  const ScopedFD source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (!source.is_valid() || fstat(source.get(), &st) != 0) {
    return errno;
  }
  if (const int error = LockTheSource(source.get(), st, from)) {
    return error;
  }
  if (const int error = CheckRemovable(from, st)) {
    return error;
  }
  if (const int error = CopyIntoPlace(source.get(), st, to)) {
    return error;
  }
  // Only the file copied is removed: a new file that someone has put at
  // from since stays.
  if (StillNames(from, st) && unlink(from.c_str()) != 0) {
    return errno;  // the invoice is now in both places
  }
  // Without this a power cut could bring the removed name back.
  SyncFolder(FolderOrWorkingFolder(from));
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
  return MoveAcrossFileSystems(from, to);
}

}  // namespace quillovar
