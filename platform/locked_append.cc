#include "platform/locked_append.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/io.h"
#include "platform/scoped_fd.h"

namespace quillovar {
namespace {

// Reads the size bytes of fd that start at offset into *out. Returns 0 or
// errno.
int ReadAt(int fd, off_t offset, size_t size, std::string* out) {
  out->resize(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = RestartInterrupted([&] {
      return pread(fd, out->data() + done, size - done,
                   offset + static_cast<off_t>(done));
    });
    if (n < 0) return errno;
    if (n == 0) return EIO;  // cut short under our lock: not ours to mend
    done += static_cast<size_t>(n);
  }
  return 0;
}

// The size the file of size bytes keeps: all of it when it ends with
// record_end, else up to and including its last record_end. A tail is read
// from the end, larger each round: what a killed run leaves is one part of
// one record. Returns 0 or errno.
int WholeRecordsSize(int fd, off_t size, std::string_view record_end,
                     off_t* keep) {
  std::string tail;
  for (off_t length = 4096;; length *= 2) {
    const off_t start = length >= size ? 0 : size - length;
    if (const int error =
            ReadAt(fd, start, static_cast<size_t>(size - start), &tail)) {
      return error;
    }
    if (tail.ends_with(record_end)) {
      *keep = size;
      return 0;
    }
    const size_t last = tail.rfind(record_end);
    if (last != std::string::npos) {
      *keep = start + static_cast<off_t>(last + record_end.size());
      return 0;
    }
    if (start == 0) {
      *keep = 0;
      return 0;
    }
  }
}

}  // namespace

int AppendRecordLocked(const std::string& path, std::string_view record_end,
                       std::string_view header, std::string_view record) {
  ScopedFD fd(
      open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.is_valid()) return errno;
  if (RestartInterrupted([&] { return flock(fd.get(), LOCK_EX); }) != 0) {
    return errno;
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return errno;
  off_t size = st.st_size;
  if (size > 0) {
    off_t keep = 0;
    if (const int error = WholeRecordsSize(fd.get(), size, record_end, &keep)) {
      return error;
    }
    if (keep != size && ftruncate(fd.get(), keep) != 0) return errno;
    size = keep;
  }
  // One write, so that a record is never split between two writes.
  std::string text;
  if (size == 0) text.append(header);
  text.append(record);
  if (const int error = WriteAll(fd.get(), text)) return error;
  if (close(fd.release()) != 0) return errno;
  return 0;
}

}  // namespace quillovar
