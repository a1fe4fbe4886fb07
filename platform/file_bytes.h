// The bytes of a file, or of what was made from one, held without a copy:
// the value type that the parsers pass around. Nothing here writes a file.
#ifndef QUILLOVAR_PLATFORM_FILE_BYTES_H_
#define QUILLOVAR_PLATFORM_FILE_BYTES_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quillovar {

// The bytes of a file, mapped into memory where it is a regular file, so that
// a large invoice costs neither a copy nor fresh pages; or bytes held in heap
// storage of its own. Neither kind of storage moves when a FileBytes is
// moved, so views into view() stay valid for as long as some FileBytes owns
// the storage. A file cut short by someone else while mapped makes the next
// read of the lost part raise SIGBUS, which the program's handler reports
// (SetSignalDispositions).
class FileBytes {
 public:
  FileBytes() = default;
  // Owns storage, of which the first size bytes are the bytes.
  FileBytes(std::unique_ptr<char[]> storage, size_t size)
      : owned_(std::move(storage)), view_(owned_.get(), size) {}
  // A copy of bytes.
  explicit FileBytes(std::string_view bytes);
  // A moved-from FileBytes is empty.
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;

  // Reads or maps the file at path into *out, opening it once. Returns 0 or
  // errno.
  static int Read(const std::string& path, FileBytes* out);

  // Maps the first size bytes of the open file fd into *out; the mapping
  // outlives fd. Returns 0 or errno (EINVAL for size 0).
  static int Map(int fd, size_t size, FileBytes* out);

  std::string_view view() const { return view_; }

  // Keeps only part, a view inside view(): the content of an envelope is
  // usually one stretch of the envelope's bytes, and needs no copy.
  void Narrow(std::string_view part) { view_ = part; }

 private:
  struct Unmap {
    size_t size;
    void operator()(const char* p) const;
  };

  std::unique_ptr<const char, Unmap> mapped_;
  std::unique_ptr<char[]> owned_;
  std::string_view view_;  // within the mapping or owned_
};

}  // namespace quillovar

#endif  // QUILLOVAR_PLATFORM_FILE_BYTES_H_
