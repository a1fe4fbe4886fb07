// Hidden names of the run's own for files that must not outlive it, and the
// cleanup that keeps that promise when a fatal signal ends the run.
#ifndef QUILLOVAR_PLATFORM_TEMPORARY_NAME_H_
#define QUILLOVAR_PLATFORM_TEMPORARY_NAME_H_

#include <functional>
#include <string>
#include <string_view>

namespace quillovar {

// A name ".quillovar-<pid>-<n><suffix>" in a folder, held while a file
// stands under it. While it is held, a fatal signal (see
// SetSignalDispositions) removes that file before the process ends. Letting
// the name go never touches the file: the holder removes or renames it
// first.
class TemporaryName {
 public:
  TemporaryName() = default;
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;
  ~TemporaryName() { Release(); }

  // Calls make(name) with fresh names in folder (ending with "/", or empty
  // for the working folder) until it succeeds; make creates something under
  // the name and returns 0, or the errno of its failure. A name that is
  // taken (EEXIST) is passed over. The name is watched before make runs,
  // so no moment goes unwatched. Returns 0 or errno.
  int Take(std::string_view folder, std::string_view suffix,
           const std::function<int(const std::string&)>& make);

  // Stops watching the name; empty() afterwards.
  void Release();

  bool empty() const { return path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int slot_ = -1;
};

// Removes the file under every held name; the names stay held. For the
// fatal-signal handler (SetSignalDispositions), its one caller: only
// async-signal-safe calls, no allocation, no lock.
void CleanUpTemporaryNames();

}  // namespace quillovar

#endif  // QUILLOVAR_PLATFORM_TEMPORARY_NAME_H_
