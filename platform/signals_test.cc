// What each fatal signal does: the run's hidden files are dealt with first,
// then the process ends as the signal says; a mapped input file cut short
// by someone else is reported, not a crash.
#include "platform/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/temporary_name.h"
#include "tests/testing/testing.h"

namespace quillovar {
namespace {

using testing::ListFolder;
using testing::TempDir;
using Names = std::vector<std::string>;

// Reads the last byte of a mapped file after cutting the file to nothing,
// as another program truncating an invoice in the middle of a run does.
void ReadPastACutShortFile(const std::string& path) {
  FileBytes bytes;
  FileBytes::Read(path, &bytes);
  truncate(path.c_str(), 0);
  volatile char last = bytes.view().back();
  (void)last;
}

TEST(FileBytesDeathTest, AFileCutShortWhileMappedIsReportedNotACrash) {
  TempDir dir;
  testing::WriteFile(dir / "f", std::string(1 << 20, 'x'));
  EXPECT_EXIT(
      {
        SetSignalDispositions();
        ReadPastACutShortFile(dir / "f");
      },
      ::testing::ExitedWithCode(1),
      "Exception EReadError in module quillovar at 00000000.\n"
      "A file was cut short while it was being read.");
}

// A run that writes a record for scripts prepared it before reading: the
// record goes to standard output before the report.
TEST(FileBytesDeathTest, AFileCutShortWritesThePreparedRecordFirst) {
  TempDir dir;
  testing::WriteFile(dir / "f", std::string(1 << 20, 'x'));
  const std::string out = dir / "out";
  EXPECT_EXIT(
      {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        dup2(fd, STDOUT_FILENO);
        SetSignalDispositions();
        SetCutShortOutput("{\"outcome\":\"error\"}\n");
        ReadPastACutShortFile(dir / "f");
      },
      ::testing::ExitedWithCode(1), "EReadError");
  EXPECT_EQ(testing::ReadFile(out), "{\"outcome\":\"error\"}\n");
}

// Creates an empty file under name: what a writer does with a held name.
int CreateFile(const std::string& name) {
  const int fd =
      open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

// In the process that is to die: holds two names in dir, as a run that
// writes files does, and lets strike end it.
void DieWithNamesHeld(const std::string& dir,
                      const std::function<void(const std::string&)>& strike) {
  const struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  SetSignalDispositions();
  TemporaryName first;
  TemporaryName second;
  if (first.Take(dir + "/", ".tmp", CreateFile) != 0 ||
      second.Take(dir + "/", ".tmp", CreateFile) != 0) {
    _exit(99);
  }
  strike(dir);
}

TEST(SignalsDeathTest, EveryFatalSignalCleansUpBeforeTheRunEnds) {
  struct Row {
    const char* rule;
    std::function<void(const std::string& dir)> strike;
    std::function<bool(int)> ends;  // how the process must end
  };
  const Row rows[] = {
      {"SIGTERM: a stop asked for by the system or a supervisor",
       [](const std::string&) { raise(SIGTERM); },
       ::testing::KilledBySignal(SIGTERM)},
      {"SIGINT: Ctrl-C", [](const std::string&) { raise(SIGINT); },
       ::testing::KilledBySignal(SIGINT)},
      {"SIGHUP: the terminal went", [](const std::string&) { raise(SIGHUP); },
       ::testing::KilledBySignal(SIGHUP)},
      {"SIGQUIT: Ctrl-\\, a stop with a core dump",
       [](const std::string&) { raise(SIGQUIT); },
       ::testing::KilledBySignal(SIGQUIT)},
      {"SIGBUS: a mapped input cut short is reported after the cleanup",
       [](const std::string& dir) { ReadPastACutShortFile(dir + "/input"); },
       ::testing::ExitedWithCode(1)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    TempDir dir;
    testing::WriteFile(dir / "input", std::string(1 << 20, 'x'));
    EXPECT_EXIT(DieWithNamesHeld(dir.path(), row.strike), row.ends, "");
    EXPECT_EQ(ListFolder(dir.path()), Names{"input"});
  }
}

}  // namespace
}  // namespace quillovar
