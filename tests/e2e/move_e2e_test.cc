// Moving the invoice into the archive on another file system while other
// runs move it too or the run is killed; what the run does when it is told
// to stop, when its output pipe has no reader, and what the opener it
// starts inherits. The archive is a tmpfs of the test's own, so these tests
// need root (as in CI) and skip with a message otherwise.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/testing/testing.h"

namespace quillovar {
namespace {

using testing::EncodeBase64;
using testing::Lines;
using testing::ListFolder;
using testing::ReadFile;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;
using Names = std::vector<std::string>;

// Bytes that no two rounds share, so that a file shows which round wrote it.
std::string PseudoRandom(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// An invoice whose attachments are the given (name, bytes) pairs.
std::string Invoice(
    const std::vector<std::pair<std::string, std::string>>& attachments) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<p:FatturaElettronica xmlns:p=\"http://ivaservizi.agenziaentrate."
      "gov.it/docs/xsd/fatture/v1.2\" versione=\"FPR12\">\n"
      "<FatturaElettronicaHeader/>\n<FatturaElettronicaBody>\n";
  for (const auto& [name, bytes] : attachments) {
    xml += "<Allegati><NomeAttachment>" + name +
           "</NomeAttachment><Attachment>" + EncodeBase64(bytes, 76) +
           "</Attachment></Allegati>\n";
  }
  return xml + "</FatturaElettronicaBody>\n</p:FatturaElettronica>\n";
}

// Every name under folder, at any depth, that a run uses for a file of its
// own (".quillovar-..."), with the folder's path left off.
Names HiddenLeftovers(const std::string& folder) {
  Names found;
  std::error_code ignored;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(folder, ignored)) {
    if (entry.path().filename().string().starts_with(".quillovar-")) {
      found.push_back(entry.path().string().substr(folder.size() + 1));
    }
  }
  return found;
}

bool NamesAHiddenFile(const std::string& path) {
  return std::filesystem::path(path).filename().string().starts_with(".");
}

// Removes everything inside folder, not folder itself (it may be a mount).
void Empty(const std::string& folder) {
  for (const std::string& name : ListFolder(folder)) {
    std::filesystem::remove_all(folder + "/" + name);
  }
}

// Runs run() once and sets *ms to how long it took: the span within which
// the tests below interrupt later runs at random points.
template <typename Run>
RunResult Timed(Run run, int* ms) {
  const auto start = std::chrono::steady_clock::now();
  RunResult result = run();
  *ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count());
  return result;
}

// here/ on the test's file system, the working folder with the invoice;
// archivio/, a tmpfs mounted for the test, the archive; bin/, the program
// with settings that move every invoice into the archive.
class CrossFileSystemMove : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(work_);
    std::filesystem::create_directory(archive_);
    std::filesystem::create_directory(root_ / "bin");
    if (geteuid() != 0) {
      GTEST_SKIP() << "needs root to mount a tmpfs as a second file system";
    }
    if (mount("quillovar-test", archive_.c_str(), "tmpfs", 0, "size=256m") !=
        0) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    mounted_ = true;
    program_ = root_ / "bin/quillovar";
    std::filesystem::copy_file(testing::QuillovarBinary(), program_);
    chmod(program_.c_str(), 0755);
    WriteFile(root_ / "bin/quillovar.ini",
              "[Opzioni]\nDestinazione=" + archive_ + "\nSposta=1\n");
  }
  void TearDown() override {
    if (mounted_) umount2(archive_.c_str(), MNT_DETACH);
  }

  RunResult Run(const std::vector<std::string>& args,
                RunOptions options = {}) const {
    std::vector<std::string> argv = {program_};
    argv.insert(argv.end(), args.begin(), args.end());
    options.cwd = work_;
    return testing::Run(argv, options);
  }

  // Where the bytes of an invoice are after a run: its name in here/, its
  // name in the archive, or a hidden name in either.
  std::vector<std::string> PlacesHolding(const std::string& bytes) const {
    std::vector<std::string> places;
    for (const std::string& folder : {work_, archive_}) {
      for (const std::string& name : ListFolder(folder)) {
        const std::string path = folder + "/" + name;
        if (std::filesystem::is_regular_file(path) && ReadFile(path) == bytes) {
          places.push_back(path);
        }
      }
    }
    return places;
  }

  TempDir root_;
  std::string work_ = root_ / "here";
  std::string archive_ = root_ / "archivio";
  std::string program_;
  bool mounted_ = false;
};

// Eight runs at once on one invoice (a folder watcher, a double click):
// one moves it, the others find it gone; the invoice is in the archive,
// whole, and nothing else is left in either folder.
TEST_F(CrossFileSystemMove, ConcurrentRunsNeverLoseTheInvoice) {
  constexpr int kRounds = 25;
  constexpr int kRuns = 8;
  int moved = 0, found_gone = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string invoice =
        Invoice({{"doc.pdf", PseudoRandom((1u << 20) + round, round)}});
    WriteFile(work_ + "/x.xml", invoice);
    // Every other round the archive holds an earlier file of the name.
    Empty(archive_);
    if (round % 2 == 0) WriteFile(archive_ + "/x.xml", "earlier");

    std::vector<RunResult> results(kRuns);
    std::vector<std::thread> runs;
    for (RunResult& result : results) {
      runs.emplace_back([&] { result = Run({"x.xml"}); });
    }
    for (std::thread& run : runs) run.join();

    int winners = 0;
    for (const RunResult& r : results) {
      if (r.code == 0) {
        ++winners;
      } else if (r.code == 5) {
        // It had seen the file, another run moved it first.
        EXPECT_EQ(Lines(r.out), Names{"Errore durante lo spostamento: 2"});
        ++found_gone;
      } else {
        EXPECT_EQ(r.code, 2) << r.out << r.err;  // started after the move
        ++found_gone;
      }
    }
    moved += winners;
    EXPECT_EQ(winners, 1);
    EXPECT_EQ(ListFolder(work_), Names{});
    EXPECT_EQ(ListFolder(archive_), (Names{"x", "x.xml"}));
    EXPECT_TRUE(ReadFile(archive_ + "/x.xml") == invoice);
    if (HasFailure()) break;
  }
  std::cout << "[ concurrent ] " << kRounds << " rounds of " << kRuns
            << " runs: " << moved << " moved the invoice, " << found_gone
            << " found it gone\n";
}

// SIGKILL cannot be caught: wherever it strikes, the invoice still stands
// whole under its own name in its own folder or in the archive (or both),
// never only under a hidden name that a rerun or a search would miss; the
// archive's file of that name is the earlier one or the whole new one, and
// a hidden file left behind is a whole file, never a partial copy.
TEST_F(CrossFileSystemMove, SigkillAtRandomPointsNeverLosesTheInvoice) {
  const std::string invoice = Invoice({{"doc.pdf", PseudoRandom(8u << 20, 1)}});
  WriteFile(work_ + "/x.xml", invoice);
  int run_ms = 0;
  ASSERT_EQ(Timed([&] { return Run({"x.xml"}); }, &run_ms).code, 0);

  constexpr int kRounds = 60;
  constexpr unsigned kSeed = 20240611;
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int> delay(1, run_ms + 5);
  std::map<std::string, int> outcomes;
  int tried = 0;
  for (int round = 0; round < kRounds; ++round) {
    Empty(work_);
    Empty(archive_);
    WriteFile(work_ + "/x.xml", invoice);
    WriteFile(archive_ + "/x.xml", "earlier");
    RunOptions options;
    options.kill_after_ms = delay(random);
    SCOPED_TRACE("round " + std::to_string(round) + ", killed after " +
                 std::to_string(options.kill_after_ms) + " ms (seed " +
                 std::to_string(kSeed) + ")");
    Run({"x.xml"}, options);
    ++tried;

    const std::vector<std::string> places = PlacesHolding(invoice);
    EXPECT_FALSE(places.empty()) << "the invoice is lost";
    const std::string archived = ReadFile(archive_ + "/x.xml");
    EXPECT_TRUE(archived == "earlier" || archived == invoice)
        << archived.size() << " bytes";
    EXPECT_TRUE(archived == invoice || (testing::Exists(work_ + "/x.xml") &&
                                        ReadFile(work_ + "/x.xml") == invoice))
        << "the invoice stands under no name of its own";
    for (const std::string& folder : {work_, archive_}) {
      for (const std::string& name : ListFolder(folder)) {
        if (!NamesAHiddenFile(name)) continue;
        const std::string left = ReadFile(folder + "/" + name);
        EXPECT_TRUE(left == invoice || left == "earlier")
            << name << " is a partial file of " << left.size() << " bytes";
      }
    }
    std::string outcome = places.empty() ? "lost" : "";
    for (const std::string& place : places) {
      outcome += (outcome.empty() ? "" : " + ") +
                 std::string(place.starts_with(work_) ? "here/" : "archivio/") +
                 (NamesAHiddenFile(place) ? "hidden" : "x.xml");
    }
    ++outcomes[outcome];
    if (HasFailure()) break;
  }
  std::cout << "[ sigkill ] " << tried << " runs killed within " << run_ms + 5
            << " ms; the invoice was at:";
  for (const auto& [outcome, count] : outcomes)
    std::cout << " " << outcome << " " << count << ";";
  std::cout << "\n";
}

// SIGTERM, SIGINT and SIGHUP end the run as the signal would, but first
// remove every file of the run's own: nothing hidden is left, and the
// invoice is whole in one folder or the other (or both).
TEST_F(CrossFileSystemMove, StopSignalsLeaveNoHiddenFile) {
  const std::string invoice = Invoice({{"doc.pdf", PseudoRandom(8u << 20, 2)}});
  WriteFile(work_ + "/x.xml", invoice);
  int run_ms = 0;
  ASSERT_EQ(Timed([&] { return Run({"x.xml"}); }, &run_ms).code, 0);

  constexpr int kRounds = 60;
  constexpr unsigned kSeed = 20240612;
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int> delay(1, run_ms + 5);
  std::map<std::string, int> outcomes;
  for (int round = 0; round < kRounds; ++round) {
    Empty(work_);
    Empty(archive_);
    WriteFile(work_ + "/x.xml", invoice);
    WriteFile(archive_ + "/x.xml", "earlier");
    RunOptions options;
    options.kill_after_ms = delay(random);
    options.kill_signal = signals[round % 3];
    SCOPED_TRACE("round " + std::to_string(round) + ", signal " +
                 std::to_string(options.kill_signal) + " after " +
                 std::to_string(options.kill_after_ms) + " ms (seed " +
                 std::to_string(kSeed) + ")");
    const RunResult r = Run({"x.xml"}, options);
    EXPECT_TRUE(r.code == 0 || r.code == 128 + options.kill_signal)
        << r.code << r.err;

    EXPECT_EQ(HiddenLeftovers(work_), Names{});
    EXPECT_EQ(HiddenLeftovers(archive_), Names{});
    const std::vector<std::string> places = PlacesHolding(invoice);
    EXPECT_FALSE(places.empty()) << "the invoice is lost";
    const std::string archived = ReadFile(archive_ + "/x.xml");
    EXPECT_TRUE(archived == "earlier" || archived == invoice)
        << archived.size() << " bytes";
    std::string outcome = r.code == 0 ? "finished, " : "stopped, ";
    outcome += places.size() == 2             ? "in both"
               : places.empty()               ? "lost"
               : places[0].starts_with(work_) ? "here/x.xml"
                                              : "archivio/x.xml";
    ++outcomes[outcome];
    if (HasFailure()) break;
  }
  std::cout << "[ stop signals ] " << kRounds << " runs signalled within "
            << run_ms + 5 << " ms:";
  for (const auto& [outcome, count] : outcomes)
    std::cout << " " << outcome << " " << count << ";";
  std::cout << "\n";
}

// A source folder that is read-only (a share mounted so) cannot give the
// invoice up: the move fails before the archive is touched, and an earlier
// file of the name there stays. The read-only bind mount is made in a mount
// namespace of the run's own and goes with it.
TEST_F(CrossFileSystemMove, ASourceThatCannotBeRemovedLeavesTheArchiveAlone) {
  if (access("/usr/bin/unshare", X_OK) != 0) {
    GTEST_SKIP() << "no unshare here to make a read-only folder";
  }
  const std::string invoice = Invoice({{"doc.pdf", "pdf"}});
  WriteFile(work_ + "/x.xml", invoice);
  WriteFile(archive_ + "/x.xml", "earlier");
  const std::string script =
      "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || "
      "exit 99; cd \"$1\" && shift && exec \"$@\"";
  const RunResult r =
      testing::Run({"unshare", "-m", "--propagation", "private", "/bin/sh",
                    "-c", script, "sh", work_, program_, "x.xml"});
  if (r.code == 99) {
    GTEST_SKIP() << "cannot make a read-only bind mount here: " << r.err;
  }
  EXPECT_EQ(r.code, 5) << r.err;
  EXPECT_EQ(Lines(r.out), Names{"Errore durante lo spostamento: 30"});
  EXPECT_EQ(ListFolder(work_), Names{"x.xml"});
  EXPECT_TRUE(ReadFile(work_ + "/x.xml") == invoice);
  EXPECT_EQ(ListFolder(archive_), Names{"x.xml"});
  EXPECT_EQ(ReadFile(archive_ + "/x.xml"), "earlier");
}

// A shared inbox with the sticky bit (as /tmp has): a user may not remove
// another user's file from it, so the move of such an invoice fails before
// the archive is touched, and an earlier file of the name there stays. The
// run is made as nobody, the inbox and the invoice are root's.
TEST_F(CrossFileSystemMove, AStickyInboxThatIsNotOursLeavesTheArchiveAlone) {
  if (access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "no setpriv here to run as another user";
  }
  const std::string invoice = Invoice({{"doc.pdf", "pdf"}});
  WriteFile(work_ + "/x.xml", invoice);
  WriteFile(archive_ + "/x.xml", "earlier");
  chmod(root_.path().c_str(), 0755);
  chmod(work_.c_str(), 01777);
  chmod(archive_.c_str(), 0777);
  chmod((work_ + "/x.xml").c_str(), 0644);
  chmod((archive_ + "/x.xml").c_str(), 0666);
  RunOptions options;
  options.cwd = work_;
  const RunResult r = testing::Run({"setpriv", "--reuid=65534", "--regid=65534",
                                    "--clear-groups", program_, "x.xml"},
                                   options);
  EXPECT_EQ(r.code, 5) << r.out << r.err;
  EXPECT_EQ(Lines(r.out), Names{"Errore durante lo spostamento: 1"});
  EXPECT_EQ(ListFolder(work_), Names{"x.xml"});
  EXPECT_TRUE(ReadFile(work_ + "/x.xml") == invoice);
  EXPECT_EQ(ListFolder(archive_), Names{"x.xml"});
  EXPECT_EQ(ReadFile(archive_ + "/x.xml"), "earlier");
}

// How a rerun is stopped: after a random moment of its span, by each of
// signals in turn, rounds times; the attachments' names start with prefix.
struct StopPlan {
  std::vector<int> signals;
  int rounds;
  unsigned seed;
  std::string prefix;
  unsigned content_seed;
  std::string before_exec_shell;
};

// Writes an invoice with 3000 attachments, runs it once to learn its span,
// then reruns it as plan says. After each rerun no hidden file is left and
// every attachment is whole. Returns how many reruns were stopped part-way.
int RerunStoppedAtRandomPoints(const StopPlan& plan) {
  TempDir dir;
  std::vector<std::pair<std::string, std::string>> attachments;
  for (int i = 0; i < 3000; ++i) {
    std::string name = plan.prefix;
    name.append(std::to_string(i)).append(".bin");
    attachments.emplace_back(
        name, PseudoRandom(600, static_cast<unsigned>(i) + plan.content_seed));
  }
  WriteFile(dir / "x.xml", Invoice(attachments));
  int run_ms = 0;
  EXPECT_EQ(Timed([&] { return testing::RunQuillovar({"x.xml"}, dir.path()); },
                  &run_ms)
                .code,
            0);
  if (::testing::Test::HasFailure()) return 0;

  std::mt19937 random(plan.seed);
  std::uniform_int_distribution<int> delay(1, run_ms);
  int stopped = 0;
  for (int round = 0; round < plan.rounds; ++round) {
    RunOptions options;
    options.before_exec_shell = plan.before_exec_shell;
    options.kill_after_ms = delay(random);
    options.kill_signal =
        plan.signals[static_cast<size_t>(round) % plan.signals.size()];
    SCOPED_TRACE("round " + std::to_string(round) + ", signal " +
                 std::to_string(options.kill_signal) + " after " +
                 std::to_string(options.kill_after_ms) + " ms (seed " +
                 std::to_string(plan.seed) + ")");
    const RunResult r = testing::RunQuillovar({"x.xml"}, dir.path(), options);
    EXPECT_TRUE(r.code == 0 || r.code == 128 + options.kill_signal)
        << r.code << r.err;
    stopped += r.code != 0;
    EXPECT_EQ(HiddenLeftovers(dir.path()), Names{});
    const testing::Files files = testing::FilesIn(dir / "x");
    EXPECT_EQ(files.size(), attachments.size());
    for (const auto& [name, bytes] : attachments) {
      const auto found = files.find(name);
      if (found == files.end() || found->second != bytes) {
        ADD_FAILURE() << name << " is missing or not whole";
        break;
      }
    }
    if (::testing::Test::HasFailure()) break;
  }
  return stopped;
}

// A rerun replaces every attachment through a hidden name of its own; a
// stop signal at any moment removes that name before the run ends, and
// every attachment is whole.
TEST(StopSignals, ARerunStoppedAtRandomPointsLeavesNoTemporaryFile) {
  const StopPlan plan{{SIGTERM, SIGINT, SIGHUP}, 30, 20240613, "a", 0, ""};
  const int stopped = RerunStoppedAtRandomPoints(plan);
  std::cout << "[ stop signals ] " << plan.rounds
            << " reruns over 3000 attachments, " << stopped
            << " stopped part-way; no temporary file left\n";
}

// SIGQUIT is a stop signal too: a rerun stopped by it at any moment leaves
// no hidden file behind, and every attachment is whole. The core dump it
// asks for is switched off, so that the test's folder gets none.
TEST(StopSignals, ARerunStoppedBySigquitLeavesNoTemporaryFile) {
  const StopPlan plan{{SIGQUIT}, 20, 20240614, "q", 7, "ulimit -c 0;"};
  const int stopped = RerunStoppedAtRandomPoints(plan);
  std::cout << "[ sigquit ] " << plan.rounds
            << " reruns over 3000 attachments, " << stopped
            << " stopped part-way; no temporary file left\n";
}

// A symbolic link given as the invoice: the file it names is moved, under
// the name given, and the archive holds that file, not a link. Before, the
// link itself was moved, onto its own target when that lay in the archive,
// which destroyed the only copy.
TEST(MoveALink, MovesTheFileItNamesAndNeverThatFileOntoItself) {
  struct Row {
    const char* rule;
    const char* link_to;    // the link here/F.xml names this, under root
    bool relative;          // written relative to here/
    const char* hard_link;  // a second name of the target, under root
    Names archive;          // what archivio/ holds afterwards
    Names store;            // what store/ holds afterwards
  };
  const Row rows[] = {
      {"a link to the archive's own file moves nothing",
       "archivio/F.xml",
       false,
       "",
       {"F.xml"},
       {}},
      {"a relative link: the file it names is moved, not the link",
       "store/F.xml",
       true,
       "",
       {"F", "F.xml"},
       {}},
      {"the file is archived under the name given on the command line",
       "store/G.xml",
       false,
       "",
       {"F", "F.xml"},
       {}},
      {"the archive's name is already that file: nothing moves",
       "store/G.xml",
       false,
       "archivio/F.xml",
       {"F", "F.xml"},
       {"G.xml"}},
  };
  const std::string invoice = Invoice({{"doc.pdf", "pdf"}});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    TempDir root;
    for (const char* folder : {"bin", "here", "archivio", "store"}) {
      std::filesystem::create_directory(root / folder);
    }
    const std::string program = root / "bin/quillovar";
    std::filesystem::copy_file(testing::QuillovarBinary(), program);
    WriteFile(
        root / "bin/quillovar.ini",
        "[Opzioni]\nDestinazione=" + (root / "archivio") + "\nSposta=1\n");
    WriteFile(root / row.link_to, invoice);
    if (*row.hard_link != '\0') {
      ASSERT_EQ(
          link((root / row.link_to).c_str(), (root / row.hard_link).c_str()),
          0);
    }
    const std::string target =
        row.relative ? "../" + std::string(row.link_to) : root / row.link_to;
    ASSERT_EQ(symlink(target.c_str(), (root / "here/F.xml").c_str()), 0);

    RunOptions options;
    options.cwd = root / "here";
    const RunResult r = testing::Run({program, "F.xml"}, options);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(ListFolder(root / "archivio"), row.archive);
    EXPECT_EQ(ListFolder(root / "store"), row.store);
    struct stat st;
    ASSERT_EQ(lstat((root / "archivio/F.xml").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the archive holds a link";
    EXPECT_TRUE(ReadFile(root / "archivio/F.xml") == invoice);
  }
}

// A run started with SIGHUP ignored (nohup, a script's background job)
// keeps it ignored and finishes.
TEST(StopSignals, AnIgnoredHangupStaysIgnored) {
  TempDir dir;
  const std::string bytes = PseudoRandom(16u << 20, 3);
  WriteFile(dir / "x.xml", Invoice({{"big.bin", bytes}}));
  RunOptions options;
  options.before_exec_shell = "trap '' HUP;";
  options.kill_after_ms = 20;
  options.kill_signal = SIGHUP;
  const RunResult r = testing::RunQuillovar({"x.xml"}, dir.path(), options);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(ReadFile(dir / "x/big.bin") == bytes);
}

// Standard output a pipe whose reader has gone: the message line cannot be
// written, which is an error report and code 1 as for a full disk, not a
// death by SIGPIPE; the attachments after the message are still written.
TEST(ClosedPipe, AMessageThatCannotBeWrittenIsAnInOutError) {
  TempDir dir;
  WriteFile(dir / "x.xml", Invoice({{"bad.txt", ""}, {"good.txt", "whole"}}));
  // The damaged attachment's Base64 is replaced after the fact.
  std::string xml = ReadFile(dir / "x.xml");
  xml.replace(xml.find("<Attachment></Attachment>"), 25,
              "<Attachment>not base64</Attachment>");
  WriteFile(dir / "x.xml", xml);

  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  close(pipe_fds[0]);  // the reader has gone
  RunOptions options;
  options.before_exec_shell = "exec 1>&" + std::to_string(pipe_fds[1]) + ";";
  const RunResult r = testing::RunQuillovar({"x.xml"}, dir.path(), options);
  close(pipe_fds[1]);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "Exception EInOutError in module quillovar at 00000000.\n"
            "I/O error 32.\n\n");
  EXPECT_EQ(ReadFile(dir / "x/good.txt"), "whole");
}

// The opener gets the signal dispositions and mask a shell would give it,
// not what quillovar ignores (SIGPIPE, SIGXFSZ) or what its caller blocked.
// Signals 32 and 33 are the C library's own, which its posix_spawn leaves
// ignored in every program it starts; they are not looked at.
TEST(Opener, StartsWithDefaultSignalsAndAnEmptyMask) {
  TempDir dir;
  WriteFile(dir / "x.xml", Invoice({}));
  std::filesystem::create_directory(dir / "bin");
  // Written aside and renamed, so that the test never reads half of it.
  WriteFile(dir / "bin/xdg-open",
            "#!/bin/sh\ngrep -E '^Sig(Blk|Ign):' /proc/self/status > "
            "\"$OPENED.part\" && "
            "mv \"$OPENED.part\" \"$OPENED\"\n");
  chmod((dir / "bin/xdg-open").c_str(), 0755);

  sigset_t blocked, saved;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigaddset(&blocked, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &blocked, &saved);  // inherited by the run
  RunOptions options;
  options.env = {"PATH=" + (dir / "bin") + ":/usr/bin:/bin",
                 "OPENED=" + (dir / "opened")};
  const RunResult r =
      testing::RunQuillovar({"/a", "x.xml"}, dir.path(), options);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  EXPECT_EQ(r.code, 0) << r.out << r.err;

  // The program does not wait for the opener, so this does.
  const std::optional<std::string> opened =
      testing::WaitForFile(dir / "opened");
  ASSERT_TRUE(opened) << "xdg-open was not started";
  constexpr unsigned long long kLibrarySignals = 3ull << 31;  // 32 and 33
  std::map<std::string, unsigned long long> sets;
  for (const std::string& line : Lines(*opened)) {
    const size_t colon = line.find(':');
    sets[line.substr(0, colon)] =
        std::stoull(line.substr(colon + 1), nullptr, 16) & ~kLibrarySignals;
  }
  EXPECT_EQ(sets, (std::map<std::string, unsigned long long>{{"SigBlk", 0},
                                                             {"SigIgn", 0}}));
}

}  // namespace
}  // namespace quillovar
