// Hidden names of the run's own for files that must not outlive it, and the
// cleanup that keeps that promise when a fatal signal ends the run.
#ifndef QUILLOVAR_PLATFORM_TEMPORARY_NAME_H_
#define QUILLOVAR_PLATFORM_TEMPORARY_NAME_H_

#include <functional>
#include <string>
#include <string_view>

namespace quillovar {

// A name ".quillovar-<pid>-<n><suffix>" in a folder, held while a file
// stands under it. While it is held, an interruption (see
// SetSignalDispositions) removes that file, or renames it back to its origin,
// before the process ends. Letting the name go never touches the file: the
// holder removes or renames it first.
class TemporaryName {
 public:
  TemporaryName() = default;
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;
  ~TemporaryName() { Release(); }

  // Calls make(name) with fresh names in folder (ending with "/", or empty
  // for the working folder) until it succeeds; make creates something under
  // the name and returns 0, or the errno of its failure. A name that is
  // taken (EEXIST) is passed over. With origin, an interruption renames
  // the file back to origin instead of removing it; the name is watched
  // before make runs, so no moment goes unwatched. Returns 0 or errno.
  int Take(std::string_view folder, std::string_view suffix,
           const std::function<int(const std::string&)>& make,
           const std::string& origin = std::string());

  // From now on an interruption removes the file, whatever Take was told.
  void RemoveOnInterrupt();

  // Stops watching the name; empty() afterwards.
  void Release();

  bool empty() const { return path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int slot_ = -1;
};

// Renames from to to unless something stands at to (EEXIST then). Where
// the file system cannot refuse to replace (EINVAL), to is looked at first
// and the rename follows. Safe inside a signal handler. Returns 0 or errno.
int RenameNoReplace(const char* from, const char* to);

// Removes the file under every held name, or renames it back to its origin
// where Take was told one; the names stay held. For the fatal-signal handler
// (SetSignalDispositions), its one caller: only async-signal-safe calls, no
// allocation, no lock.
void CleanUpTemporaryNames();

}  // namespace quillovar

#endif  // QUILLOVAR_PLATFORM_TEMPORARY_NAME_H_
