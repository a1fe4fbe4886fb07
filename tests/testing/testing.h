// Helpers shared by the unit and end-to-end tests: temporary folders, whole
// files, and running a program with its output captured.
#ifndef QUILLOVAR_TESTS_TESTING_TESTING_H_
#define QUILLOVAR_TESTS_TESTING_TESTING_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillovar::testing {

// A fresh folder under the system's temporary folder, removed with all its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string operator/(const std::string& name) const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);  // fails the test if missing
void WriteFile(const std::string& path, const std::string& data);
bool Exists(const std::string& path);  // any kind of file
// Names in a folder, sorted; "." and ".." left out.
std::vector<std::string> ListFolder(const std::string& path);

// A file of tests/data.
std::string DataPath(const std::string& name);
// The built quillovar executable.
std::string QuillovarBinary();

struct RunResult {
  int code = -1;  // exit code, or 128 + signal number
  std::string out;
  std::string err;
  long max_rss_kb = 0;  // with RunOptions::measure_rss: the program's peak
};

struct RunOptions {
  std::string cwd;               // empty: the test's working folder
  std::vector<std::string> env;  // NAME=value pairs added to the environment
  std::string stdout_path;       // empty: captured into RunResult::out
  std::string
      before_exec_shell;  // empty, or a shell prefix such as "ulimit -f 1;"
  int kill_after_ms = 0;  // > 0: signal the program after this long
  int kill_signal = 9;    // the signal kill_after_ms sends (SIGKILL)
  // Measure the program's peak resident memory with /usr/bin/time, whose
  // small process forks it: a child spawned straight from a large test
  // process would be charged with the test's own memory.
  bool measure_rss = false;
};

// Runs argv[0] (found on PATH when it has no "/") with the rest as arguments.
RunResult Run(const std::vector<std::string>& argv,
              const RunOptions& options = {});

// Environment settings that keep the user's own settings file out of a run.
extern const std::vector<std::string> kNoUserSettings;

// Runs quillovar with args in folder cwd, without the user's own settings.
RunResult RunQuillovar(const std::vector<std::string>& args,
                       const std::string& cwd, const RunOptions& options = {});

// Runs a shell command; fails the test when it does not exit with 0.
void Shell(const std::string& command);

// The output split at LF, without the line ends.
std::vector<std::string> Lines(const std::string& out);

// Every file of a folder by name, with its contents.
using Files = std::map<std::string, std::string>;
Files FilesIn(const std::string& folder);

// The first two lines of the error report: the kind and the message.
std::vector<std::string> ReportHead(const RunResult& r);

// Writes folder/xdg-open, a stand-in opener that writes the arguments it is
// given, one per line, into the file $OPENED names: aside first and then
// renamed, so that a test never reads half of it. Put folder first on PATH.
void WriteStandInOpener(const std::string& folder);

// The contents of path once it exists, waiting up to 10 s for it, or
// std::nullopt: the program starts the opener and does not wait for it.
std::optional<std::string> WaitForFile(const std::string& path);

// The Base64 of bytes, wrapped at width columns with "\n" (0: one line).
std::string EncodeBase64(const std::string& bytes, size_t width = 0);

}  // namespace quillovar::testing

#endif  // QUILLOVAR_TESTS_TESTING_TESTING_H_
