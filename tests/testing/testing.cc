/*
 * Helpers for end-to-end tests that run the built program as a child process and inspect what it
 * leaves on disk. TempDir owns a fresh folder that its destructor deletes. Run starts a command
 * with stdin from /dev/null and stdout and stderr sent to files in its own TempDir, lays extra
 * environment entries over the inherited ones, waits, then reads the captures back. RunQuillovar
 * puts the binary first and blanks the user's settings before calling Run. The readers report
 * problems as gtest failures instead of throwing, and WriteStandInOpener with WaitForFile let a
 * test see what an opener was asked to open.
 */
#include "tests/testing/testing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace quillovar::testing {

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "quillovar-test-XXXXXX")
          .string();
  // mkdtemp rewrites the six X characters in place, so the buffer must be writable and path_ takes
  // the rewritten name.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests make folders read-only; give the owner the right to clean up.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator();
       it.increment(ignored)) {
    // Symlinks are skipped so that chmod never follows one out of the tree being deleted.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      chmod(it->path().c_str(), 0700);
    }
  }
  // The iterator does not visit the root itself, which may also have been made read-only.
  chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::operator/(const std::string& name) const {
  return path_ + "/" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives an empty string plus a failure, so a later comparison of contents fails
  // instead of crashing.
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return std::string();
  }
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
  if (!out) {
    ADD_FAILURE() << "cannot write " << path;
  }
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat, not stat, so a dangling symlink still counts as present.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(path, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified. Sorting keeps expected vectors stable: "fattura (2).pdf" comes
  // before "fattura.pdf" because a space sorts before a dot.
  std::sort(names.begin(), names.end());
  return names;
}

std::string DataPath(const std::string& name) {
  return std::string(QUILLOVAR_SOURCE_DIR) + "/tests/data/" + name;
}

std::string QuillovarBinary() { return QUILLOVAR_BINARY; }

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
  TempDir capture;
  // With stdout_path set, the caller reads that file itself, and result.out stays empty.
  const std::string out_path =
      options.stdout_path.empty() ? capture / "out" : options.stdout_path;
  const std::string err_path = capture / "err";

  std::vector<std::string> command = argv;
  const std::string rss_path = capture / "rss";
  if (options.measure_rss) {
    command.insert(command.begin(),
                   {"/usr/bin/time", "-f", "%M", "-o", rss_path});
  }
  if (!options.before_exec_shell.empty()) {
    // Prepended after the time wrapper, so the command becomes sh -c script time … program. In sh
    // -c, $0 is the first word after the script and "$@" the rest, and exec makes the waited-on
    // pid the real command.
    std::string script = options.before_exec_shell + " exec \"$0\" \"$@\"";
    command.insert(command.begin(), {"/bin/sh", "-c", script});
  }
  std::vector<char*> args;
  for (std::string& a : command) args.push_back(a.data());
  args.push_back(nullptr);

  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  for (const std::string& extra : options.env) {
    // The name keeps its '=', so "PATH=/x" removes only entries starting "PATH=". Later entries
    // replace earlier ones, which lets a test's QUILLOVAR_INI override kNoUserSettings.
    const std::string name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(env_strings,
                  [&](const std::string& s) { return s.rfind(name, 0) == 0; });
    env_strings.push_back(extra);
  }
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!options.cwd.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  }
  pid_t pid = 0;
  const int rc =
      posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  RunResult result;
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return result;
  }
  // The signal is sent after a fixed sleep whether or not the child is still running; waitpid
  // reaps it either way.
  if (options.kill_after_ms > 0) {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(options.kill_after_ms));
    kill(pid, options.kill_signal);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A signal death maps to 128 plus the signal number, so SIGKILL gives 137.
  result.code =
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (options.measure_rss) {
    result.max_rss_kb = std::atol(ReadFile(rss_path).c_str());
  }
  if (options.stdout_path.empty()) result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

// These empty QUILLOVAR_INI and point XDG_CONFIG_HOME at a folder that does not exist.
const std::vector<std::string> kNoUserSettings = {
    "QUILLOVAR_INI=", "XDG_CONFIG_HOME=/nonexistent/quillovar-tests"};

RunResult RunQuillovar(const std::vector<std::string>& args,
                       const std::string& cwd, const RunOptions& options) {
  std::vector<std::string> argv = {QuillovarBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions with_cwd = options;
  with_cwd.cwd = cwd;
  // The user's own settings file must not change what a test sees; a test
  // that wants one names it in options.env, which comes after.
  with_cwd.env.insert(with_cwd.env.begin(), kNoUserSettings.begin(),
                      kNoUserSettings.end());
  return Run(argv, with_cwd);
}

void Shell(const std::string& command) {
  const int rc = std::system(command.c_str());
  ASSERT_EQ(rc, 0) << command;
}

std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

Files FilesIn(const std::string& folder) {
  Files files;
  for (const std::string& name : ListFolder(folder)) {
    files[name] = ReadFile(folder + "/" + name);
  }
  return files;
}

std::vector<std::string> ReportHead(const RunResult& r) {
  std::vector<std::string> lines = Lines(r.err);
  // Keeps the first two lines of stderr, where a test expects the exception line followed by its
  // message.
  if (lines.size() > 2) lines.resize(2);
  return lines;
}

std::string EncodeBase64(const std::string& bytes, size_t width) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string flat;
  // Each group of three bytes becomes four characters, padded with '='. For "a" (0x61): n is
  // 0x610000, which gives indices 24 and 16, so the result is "YQ==".
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size())
      n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    flat += kAlphabet[(n >> 18) & 63];
    flat += kAlphabet[(n >> 12) & 63];
    flat += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    flat += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  if (width == 0) return flat;
  std::string wrapped;
  // Every line ends with "\n", including a short last one.
  for (size_t i = 0; i < flat.size(); i += width) {
    wrapped += flat.substr(i, width) + "\n";
  }
  return wrapped;
}

void WriteStandInOpener(const std::string& folder) {
  const std::string opener = folder + "/xdg-open";
  // The script writes to a .part file and then renames it, so WaitForFile never reads a
  // half-written list.
  WriteFile(opener,
            "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$OPENED.part\" && "
            "mv \"$OPENED.part\" \"$OPENED\"\n");
  chmod(opener.c_str(), 0755);
}

std::optional<std::string> WaitForFile(const std::string& path) {
  // It waits up to 1000 × 10 ms, about ten seconds, because the opener may still be running after
  // the program exits.
  for (int i = 0; i < 1000 && !Exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!Exists(path)) return std::nullopt;
  return ReadFile(path);
}

}  // namespace quillovar::testing
