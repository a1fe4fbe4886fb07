#include "platform/move_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/files.h"
#include "platform/io.h"
#include "platform/scoped_fd.h"
#include "platform/temporary_name.h"
#include "text/path_text.h"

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

// A whole, durable copy of source at to, replacing what stood there, with
// what a move keeps: permission bits, times and, where allowed, owner. The
// copy has no name until it is complete, so nothing in to's folder changes
// unless it succeeds. Source is not touched.
int CopyIntoPlace(const std::string& source, const std::string& to) {
  const ScopedFD from(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (!from.is_valid() || fstat(from.get(), &st) != 0) {
    return errno;
  }
  AtomicFile copy;
  if (!copy.Open(to)) {
    return copy.error();
  }
  if (const int error = CopyBytes(from.get(), &copy)) {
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

// Puts a claimed file back under the name it had, unless something else
// has come to stand there since; it then keeps its hidden name.
void PutBack(TemporaryName* claim, const std::string& from) {
  RenameNoReplace(claim->path().c_str(), from.c_str());
  claim->Release();
}

int MoveAcrossFileSystems(const std::string& from, const std::string& to) {
  // The file is claimed first with a rename inside its own folder: that
  // proves it can be removed before anything is copied, and of two runs
  // moving the same file only one can win it. Until the move is complete
  // an interruption puts it back.
  TemporaryName claim;
  const int claim_error = claim.Take(
      FolderPart(from), ".move",
      [&from](const std::string& name) {
        return RenameNoReplace(from.c_str(), name.c_str());
      },
      from);
  if (claim_error != 0) {
    return claim_error;
  }
  if (const int error = CopyIntoPlace(claim.path(), to)) {
    PutBack(&claim, from);
    return error;
  }
  // The copy stands at to: an interruption now finishes the move.
  claim.RemoveOnInterrupt();
  if (unlink(claim.path().c_str()) != 0) {
    const int error = errno;
    PutBack(&claim, from);
    return error;
  }
  claim.Release();
  // Without this a power cut could bring the claimed name back.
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
