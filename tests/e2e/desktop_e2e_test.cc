// A run started from the desktop: with /a and no terminal on standard
// error, a failure is also told through notify-send. Here a stand-in
// notify-send on PATH records its arguments, one file per call.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/testing/testing.h"

namespace quillovar {
namespace {

using testing::ListFolder;
using testing::ReadFile;
using testing::RunOptions;
using testing::RunQuillovar;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;
using Names = std::vector<std::string>;

constexpr char kSummary[] = "Quillovar: operazione non riuscita";

// Folders: here/ (the working folder, with ok.xml, a sample invoice, and
// bad.xml, not well-formed), bin/ (stand-ins for notify-send and
// xdg-open), notified/ (one file per notify-send call: its arguments, each
// ended by a NUL byte).
class DesktopE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"here", "bin", "notified"}) {
      std::filesystem::create_directory(root_ / folder);
    }
    std::filesystem::copy_file(
        std::string(QUILLOVAR_SOURCE_DIR) + "/examples/IT01234567890_00001.xml",
        root_ / "here/ok.xml");
    WriteFile(root_ / "here/bad.xml", "<a></b>\n");
    // Written aside and renamed, so that the test never reads half a record.
    WriteFile(root_ / "bin/notify-send",
              "#!/bin/sh\nf=$(mktemp \"$NOTIFIED/call.XXXXXX\")\n"
              "printf '%s\\0' \"$@\" > \"$f\" && mv \"$f\" \"$f.done\"\n");
    WriteFile(root_ / "bin/xdg-open", "#!/bin/sh\nexit 0\n");
    chmod((root_ / "bin/notify-send").c_str(), 0755);
    chmod((root_ / "bin/xdg-open").c_str(), 0755);
  }

  RunOptions Options(std::vector<std::string> env = {}) const {
    RunOptions options;
    options.env = {"PATH=" + (root_ / "bin") + ":/usr/bin:/bin",
                   "NOTIFIED=" + (root_ / "notified")};
    options.env.insert(options.env.end(), env.begin(), env.end());
    return options;
  }

  RunResult Run(const std::vector<std::string>& args,
                std::vector<std::string> env = {}) const {
    return RunQuillovar(args, root_ / "here", Options(env));
  }

  // The calls recorded so far, each as its arguments. The program does not
  // wait for notify-send; this waits until count calls are recorded.
  std::vector<Names> Calls(size_t count) const {
    std::vector<std::string> done;
    for (int i = 0; i < 1000; ++i) {
      done.clear();
      for (const std::string& name : ListFolder(root_ / "notified")) {
        if (name.ends_with(".done")) done.push_back(name);
      }
      if (done.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<Names> calls;
    for (const std::string& name : done) {
      const std::string bytes = ReadFile(root_ / ("notified/" + name));
      Names args;
      for (size_t start = 0; start < bytes.size();) {
        const size_t end = bytes.find('\0', start);
        args.push_back(bytes.substr(start, end - start));
        start = end + 1;
      }
      calls.push_back(args);
    }
    return calls;
  }

  static Names Notice(const std::string& body) {
    return {"--app-name=Quillovar", "--icon=quillovar", "--", kSummary, body};
  }

  TempDir root_;
};

TEST_F(DesktopE2E, AFailureOfARunThatOpensIsNotified) {
  const struct {
    const char* rule;
    std::vector<std::string> args;
    std::vector<std::string> env;
    int code;
    std::string out;
    std::string err;
    std::string body;
  } rows[] = {
      {"a message line, with markup characters escaped",
       {"/a", "nope<&>.xml"},
       {},
       2,
       "Errore: il file <nope<&>.xml> non esiste.\n",
       "",
       "Errore: il file &lt;nope&lt;&amp;&gt;.xml&gt; non esiste."},
      {"an error report's kind and message; the dash form counts too",
       {"-a", "bad.xml"},
       {},
       1,
       "",
       "Exception EDOMParseError in module quillovar at 00000000.\n"
       "mismatched tag\nLine: 1\n<a></b>.\n\n",
       "EDOMParseError: mismatched tag\nLine: 1\n&lt;a&gt;&lt;/b&gt;"},
      {"Apre=1 in the settings opens as /a does",
       {"bad.txt"},
       {"QUILLOVAR_INI=@/settings.ini"},
       4,
       "Errore: il file deve essere .xml oppure .xml.p7m\n",
       "",
       "Errore: il file deve essere .xml oppure .xml.p7m"},
      {"a backslash reaches the person as one backslash",
       {"/a", "C:\\fatture\\nuova.xml"},
       {},
       2,
       "Errore: il file <C:\\fatture\\nuova.xml> non esiste.\n",
       "",
       "Errore: il file &lt;C:\\\\fatture\\\\nuova.xml&gt; non esiste."},
  };
  WriteFile(root_ / "here/bad.txt", "text");
  WriteFile(root_ / "settings.ini", "[Opzioni]\nApre=1\n");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    std::filesystem::remove_all(root_ / "notified");
    std::filesystem::create_directory(root_ / "notified");
    std::vector<std::string> env;
    for (std::string e : row.env) {
      if (const size_t at = e.find('@'); at != std::string::npos) {
        e.replace(at, 1, root_.path());
      }
      env.push_back(e);
    }
    const RunResult r = Run(row.args, env);
    // What a script would read stays exactly as it is without the desktop.
    EXPECT_EQ(r.code, row.code);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(Calls(1), std::vector<Names>{Notice(row.body)});
  }
}

// Scripts, a person at a terminal and runs that succeed get no
// notification. Each row is followed by a run that is notified, so that a
// notification the row started would be recorded by then too.
TEST_F(DesktopE2E, NoNotificationOtherwise) {
  const struct {
    const char* rule;
    std::vector<std::string> command;  // run in here/
    bool terminal;  // standard error is a terminal (through script(1))
    int code;
  } rows[] = {
      {"a script's failure: no /a", {"nope.xml"}, false, 2},
      {"a success with /a", {"/a", "ok.xml"}, false, 0},
      {"a failure with /a at a terminal", {"/a", "nope.xml"}, true, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    std::filesystem::remove_all(root_ / "notified");
    std::filesystem::create_directory(root_ / "notified");
    RunResult r;
    if (row.terminal) {
      std::string command = testing::QuillovarBinary();
      for (const std::string& arg : row.command) command += " " + arg;
      RunOptions options = Options(testing::kNoUserSettings);
      options.cwd = root_ / "here";
      r = testing::Run({"script", "-qec", command, "/dev/null"}, options);
    } else {
      r = Run(row.command);
    }
    EXPECT_EQ(r.code, row.code) << r.out << r.err;
    const RunResult notified = Run({"/a", "later.xml"});
    EXPECT_EQ(notified.code, 2);
    EXPECT_EQ(Calls(1), std::vector<Names>{Notice(
                            "Errore: il file &lt;later.xml&gt; non esiste.")});
  }
}

}  // namespace
}  // namespace quillovar
