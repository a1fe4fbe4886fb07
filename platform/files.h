// The Linux file layer: existence tests, whole-file reads, folder creation,
// and writes that never leave a half-written file under a final name.
// System errors are errno values; ErrnoMessage turns one into text, and
// FileError into the error a report shows.
#ifndef QUILLOVAR_PLATFORM_FILES_H_
#define QUILLOVAR_PLATFORM_FILES_H_

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_bytes.h"
#include "platform/scoped_fd.h"
#include "platform/temporary_name.h"
#include "text/error.h"

namespace quillovar {

// True for a regular file (after following links); folders, FIFOs and
// devices do not count.
bool IsFile(const std::string& path);
bool IsFolder(const std::string& path);

// The system's text for an errno value, such as "No such file or directory".
std::string ErrnoMessage(int error);

// The error of kind for a failed call on the file at path, in the report's
// words: "<action> "<absolute path>". <the system's text for error>", as in
// EFOpenError "Cannot open file "/in/x.xml". No such file or directory".
Error FileError(std::string kind, std::string_view action,
                const std::string& path, int error);

// The folder part of path (ending with "/"), or "./" for a bare name, which
// lies in the working folder: a folder name every system call takes.
std::string FolderOrWorkingFolder(std::string_view path);

// The path made absolute against the working folder, not normalised; used
// where a message names a file for a person to find.
std::string AbsolutePath(const std::string& path);

// Reads the whole file into *out. Returns 0 or the errno of the failure.
int ReadWholeFile(const std::string& path, std::string* out);

// Creates one folder level. Returns 0 or errno (EEXIST included).
int CreateFolder(const std::string& path);

// A file written without a name (or, where the file system cannot do that,
// under a temporary name) in its target folder, that takes the final name
// only once every byte is written: an earlier file of that name is swapped
// out whole. Destroying an uncommitted AtomicFile removes what it wrote, so
// a failure at any point leaves the earlier file of the final name
// untouched.
class AtomicFile {
 public:
  enum class Stage { kNone, kCreate, kWrite };

  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  // Each returns false on failure, with stage() and error() telling where and
  // why. A name that can never be a file ("." or "..") fails at Open, one the
  // folder cannot hold (too long) at Commit, both with stage kCreate.
  bool Open(const std::string& final_path);
  bool Write(std::string_view data);
  bool Write(std::span<const std::string_view> pieces);  // one after another
  bool Commit();

  // Maps every byte written so far into *out, before Commit: a content
  // written in pieces can then be read back whole without a copy in memory.
  // Returns 0 or errno.
  int MapWritten(FileBytes* out) const;

  // The open file, for what the writer keeps besides the bytes (owner,
  // permissions, times, a sync); -1 once named or discarded.
  int fd() const { return fd_.get(); }

  Stage stage() const { return stage_; }
  int error() const { return error_; }

 private:
  // State diagram. What the members hold in each state:
  //
  //   empty      fd_ -1, temp_ empty: before Open and after any failure.
  //              Nothing of ours stands anywhere.
  //   unnamed    fd_ open on a file without a name in the target folder,
  //              temp_ empty. A killed run leaves nothing behind.
  //   hidden     the file stands under temp_'s name ".quillovar-*.tmp",
  //              fd_ open (a file system without unnamed files) or -1
  //              (inside Commit). A fatal signal removes it.
  //   final      the file stands at the final name; members as in empty.
  //
  //   Open:    empty -> unnamed, or empty -> hidden
  //   Write:   keeps the state
  //   Commit:  unnamed -> final, when the final name is free
  //            unnamed -> hidden -> final, swapped with an earlier file,
  //              which is then removed under the hidden name
  //            hidden -> final
  //   failure, or destruction before Commit: any -> empty, the file
  //   removed (unnamed: closed; hidden: unlinked). The one exception: a
  //   swap that can neither be finished nor undone leaves the earlier file
  //   under the hidden name, and says so through error().

  bool Fail(Stage stage, int error);
  void Discard();
  bool TakeTemporaryName(const std::function<int(const std::string&)>& make);
  // taken: something stands at the final name.
  bool NameUnnamedFile(bool taken);
  // Swaps the new file with the earlier file at the final name: done, not
  // done (nothing swapped, the plain rename decides), or stuck half-way.
  enum class Exchange { kDone, kNotDone, kStuck };
  Exchange ReplaceByExchange();

  ScopedFD fd_;
  size_t written_ = 0;
  std::string final_path_;
  TemporaryName temp_;  // empty while the file has no name
  Stage stage_ = Stage::kNone;
  int error_ = 0;
};

// Throws the error for a failed AtomicFile of path: EFCreateError ("Cannot
// create file "%s". %s") when it could not be created or named, EWriteError
// ("Cannot write file "%s". %s") when a write failed.
[[noreturn]] void ThrowFileFailure(const AtomicFile& file,
                                   const std::string& path);

}  // namespace quillovar

#endif  // QUILLOVAR_PLATFORM_FILES_H_
