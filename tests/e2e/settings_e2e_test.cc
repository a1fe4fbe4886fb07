// The built program with a settings file beside it: how that file is read,
// moving the invoice into the archive folder (across file systems too), and
// handing the XML file to the desktop's opener. Each test installs a copy of
// the program in a temporary folder, because the settings file is looked for
// only beside the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/testing/testing.h"

namespace quillovar {
namespace {

using testing::EncodeBase64;
using testing::Exists;
using testing::Lines;
using testing::ListFolder;
using testing::ReadFile;
using testing::RunOptions;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;
using Names = std::vector<std::string>;

const std::string kPdf = "%PDF-1.4 fake\n";

// An invoice of Rossi Srl, 2019-05-23, number 12/2019, carrying fattura.pdf.
// The padding, a comment, makes the file as large as a test needs.
std::string Invoice(size_t padding = 0) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<p:FatturaElettronica xmlns:p=\"http://ivaservizi.agenziaentrate."
         "gov.it/docs/xsd/fatture/v1.2\" versione=\"FPR12\">\n"
         "<FatturaElettronicaHeader><CedentePrestatore><DatiAnagrafici>"
         "<Anagrafica><Denominazione>Rossi Srl</Denominazione></Anagrafica>"
         "</DatiAnagrafici></CedentePrestatore></FatturaElettronicaHeader>\n"
         "<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento>"
         "<Data>2019-05-23</Data><Numero>12/2019</Numero>"
         "</DatiGeneraliDocumento></DatiGenerali>\n"
         "<Allegati><NomeAttachment>fattura.pdf</NomeAttachment><Attachment>" +
         EncodeBase64(kPdf) +
         "</Attachment></Allegati></FatturaElettronicaBody>\n<!-- " +
         std::string(padding, 'p') + " -->\n</p:FatturaElettronica>\n";
}

// text with every "@" replaced by value.
std::string Fill(std::string text, const std::string& value) {
  for (size_t at = text.find('@'); at != std::string::npos;
       at = text.find('@', at + value.size())) {
    text.replace(at, 1, value);
  }
  return text;
}

constexpr char kRenamed[] = "x Rossi Srl 2019-05-23 12-2019.xml";

// The folder part of a path, without its last "/".
std::string FolderOf(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

// A root folder holding bin/ (the installed program and its settings),
// here/ (the working folder, with the invoice x.xml), archivio/ (the
// archive) and opener/ (a stand-in xdg-open that writes its arguments, one
// a line, to the file "opened").
class Sandbox {
 public:
  Sandbox()
      : bin_(root_ / "bin"),
        work_(root_ / "here"),
        archive_(root_ / "archivio"),
        opener_bin_(root_ / "opener"),
        opened_(root_ / "opened") {
    for (const std::string& folder : {bin_, work_, archive_, opener_bin_}) {
      std::filesystem::create_directory(folder);
    }
    WriteFile(work_ + "/x.xml", Invoice());
    testing::WriteStandInOpener(opener_bin_);
  }

  // Copies the program into bin/ as name, with bin/quillovar.ini holding
  // ini, if any. A copy, not a link: the system reports a link's target as
  // the running program.
  void Install(const std::optional<std::string>& ini,
               const std::string& name = "quillovar") {
    program_ = bin_ + "/" + name;
    std::filesystem::copy_file(testing::QuillovarBinary(), program_);
    chmod(program_.c_str(), 0755);
    if (ini) {
      WriteFile(bin_ + "/quillovar.ini", *ini);
    }
  }

  // Settings that move every invoice into folder (the archive by default).
  std::string MoveSettings(const std::string& folder = "") const {
    return "[Opzioni]\nDestinazione=" + (folder.empty() ? archive_ : folder) +
           "\nSposta=1\n";
  }

  // Runs the installed program in here/, the stand-in opener first on PATH.
  RunResult Run(const std::vector<std::string>& args,
                RunOptions options = {}) const {
    std::vector<std::string> argv = {program_};
    argv.insert(argv.end(), args.begin(), args.end());
    options.cwd = work_;
    options.env.insert(
        options.env.begin(),
        {"PATH=" + opener_bin_ + ":/usr/bin:/bin", "OPENED=" + opened_});
    options.env.insert(options.env.begin(), testing::kNoUserSettings.begin(),
                       testing::kNoUserSettings.end());
    return testing::Run(argv, options);
  }

  // The arguments the stand-in opener was given. The program does not wait
  // for it, so this does.
  Names Opened() const {
    const std::optional<std::string> opened = testing::WaitForFile(opened_);
    EXPECT_TRUE(opened) << "xdg-open was not started";
    return opened ? Lines(*opened) : Names{};
  }

  std::string operator/(const std::string& name) const { return root_ / name; }
  const std::string& root() const { return root_.path(); }
  const std::string& work() const { return work_; }
  const std::string& archive() const { return archive_; }
  const std::string& program() const { return program_; }

 private:
  TempDir root_;
  std::string bin_, work_, archive_, opener_bin_, opened_;
  std::string program_;
};

struct SettingsRow {
  const char* rule;
  std::optional<std::string> ini;  // "@" stands for the archive folder
  std::string program_name;
  std::vector<std::string> args;
  int code;
  Names out;
  std::string xml_at;  // where the XML file is after the run
};

TEST(SettingsFile, IsReadBesideTheProgram) {
  const SettingsRow rows[] = {
      {"the file beside the program; a / is added to the folder",
       "[Opzioni]\nDestinazione=@\nSposta=1\n",
       "quillovar",
       {"x.xml"},
       0,
       {},
       "archivio/x.xml"},
      {"the program's extension is replaced by .ini",
       "[Opzioni]\nDestinazione=@\nSposta=1\n",
       "quillovar.bin",
       {"x.xml"},
       0,
       {},
       "archivio/x.xml"},
      {"no settings file: /s without a folder",
       std::nullopt,
       "quillovar",
       {"/s", "x.xml"},
       3,
       {"Errore: manca la cartella di destinazione."},
       "here/x.xml"},
      {"Sposta=0 overrides /s; CR LF, blanks, any letter case",
       "[OPZIONI]\r\n  sposta = 0 \r\n",
       "quillovar",
       {"/s", "x.xml"},
       0,
       {},
       "here/x.xml"},
      {"a quoted folder; a switch that is no number keeps /s",
       "[Opzioni]\nDestinazione=\"@\"\nSposta=yes\n",
       "quillovar",
       {"/s", "x.xml"},
       0,
       {},
       "archivio/x.xml"},
      {"a hexadecimal switch",
       "[Opzioni]\nRinomina=0x1\n",
       "quillovar",
       {"x.xml"},
       0,
       {},
       std::string("here/") + kRenamed},
      {"Rinomina=0 overrides /r",
       "[Opzioni]\nRinomina=0\n",
       "quillovar",
       {"/r", "x.xml"},
       0,
       {},
       "here/x.xml"},
  };
  for (const SettingsRow& row : rows) {
    SCOPED_TRACE(row.rule);
    Sandbox box;
    box.Install(row.ini ? Fill(*row.ini, box.archive()) : row.ini,
                row.program_name);
    const RunResult r = box.Run(row.args);
    EXPECT_EQ(r.code, row.code) << r.err;
    EXPECT_EQ(Lines(r.out), row.out);
    EXPECT_EQ(ReadFile(box / row.xml_at), Invoice());
  }
}

TEST(SettingsFile, OneInTheWorkingFolderIsNotRead) {
  Sandbox box;
  box.Install(std::nullopt);
  WriteFile(box.work() + "/quillovar.ini", box.MoveSettings());
  const RunResult r = box.Run({"x.xml"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Exists(box.work() + "/x.xml"));
  EXPECT_EQ(ListFolder(box.archive()), Names{});
}

// Where the settings file is looked for: $QUILLOVAR_INI, beside the program,
// $XDG_CONFIG_HOME/quillovar (or ~/.config/quillovar), then /etc/quillovar.
// Only the first that exists is read. Each place present holds settings
// that either rename (R) or do not (N), so the outcome tells which one won.
TEST(SettingsFile, IsLookedForInOrderAndOnlyTheFirstIsRead) {
  constexpr char kRename[] = "[Opzioni]\nRinomina=1\n";
  constexpr char kKeep[] = "[Opzioni]\nRinomina=0\n";
  const struct {
    const char* rule;
    const char* named;   // QUILLOVAR_INI: nullptr unset, "" empty, or a file
    const char* beside;  // nullptr: none
    const char* xdg;     // in $XDG_CONFIG_HOME/quillovar/
    const char* home;    // in ~/.config/quillovar/
    bool set_xdg;        // XDG_CONFIG_HOME set (else unset)
    bool renamed;
  } rows[] = {
      {"QUILLOVAR_INI comes first", kRename, kKeep, kKeep, kKeep, true, true},
      {"a missing QUILLOVAR_INI file is passed over", "", kRename, kKeep,
       nullptr, true, true},
      {"beside the program before the user's folder", nullptr, kKeep, kRename,
       kRename, true, false},
      {"XDG_CONFIG_HOME when nothing is beside", nullptr, nullptr, kRename,
       kKeep, true, true},
      {"~/.config when XDG_CONFIG_HOME is unset", nullptr, nullptr, nullptr,
       kRename, false, true},
      {"nothing anywhere", nullptr, nullptr, nullptr, nullptr, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    Sandbox box;
    box.Install(row.beside ? std::optional<std::string>(row.beside)
                           : std::nullopt);
    const std::string home = box / "home";
    const std::string xdg = box / "xdg";
    std::filesystem::create_directories(home + "/.config/quillovar");
    std::filesystem::create_directories(xdg + "/quillovar");
    if (row.home)
      WriteFile(home + "/.config/quillovar/quillovar.ini", row.home);
    if (row.xdg) WriteFile(xdg + "/quillovar/quillovar.ini", row.xdg);
    RunOptions options;
    options.env = {"HOME=" + home,
                   "XDG_CONFIG_HOME=" + (row.set_xdg ? xdg : std::string())};
    if (row.named != nullptr) {
      const std::string named = box / "named.ini";
      if (*row.named) WriteFile(named, row.named);
      options.env.push_back("QUILLOVAR_INI=" + named);
    }
    const RunResult r = box.Run({"x.xml"}, options);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Exists(box.work() + "/" + kRenamed), row.renamed);
  }
}

// A key that the settings file holds but the run does not use is named on
// standard error, with the file, one line each; the run goes on as before.
TEST(SettingsFile, KeysThatAreNotUsedAreNamed) {
  const struct {
    const char* rule;
    std::string ini;  // "@" stands for the archive folder
    int code;
    Names warnings;  // after "Avviso: impostazione ignorata in <FILE>: "
  } rows[] = {
      {"known keys before any section line",
       "Destinazione=@\nSposta=1\n",
       0,
       {"la chiave \"Destinazione\" è fuori dalla sezione [Opzioni]",
        "la chiave \"Sposta\" è fuori dalla sezione [Opzioni]"}},
      {"a known key in another section",
       "[Opzioni]\nDestinazione=@\n[Altro]\nsposta=1\n",
       0,
       {"la chiave \"sposta\" è fuori dalla sezione [Opzioni]"}},
      {"a mistyped key",
       "[Opzioni]\nDestinazion=@\nSposta=1\n",
       3,
       {"la chiave \"Destinazion\" è sconosciuta"}},
      {"a section line without its bracket is no section",
       "[Opzioni\nSposta=1\n",
       0,
       {"la chiave \"[Opzioni\" è sconosciuta",
        "la chiave \"Sposta\" è fuori dalla sezione [Opzioni]"}},
      {"a second [Opzioni] section is not read",
       "[Opzioni]\nDestinazione=@\n[OPZIONI]\nSposta=1\n",
       0,
       {"la chiave \"Sposta\" è in una seconda sezione [Opzioni]"}},
      {"every key known and in place: nothing to say",
       "; a comment\n[opzioni]\nDESTINAZIONE=@\nSposta=0\nApre=\nRinomina=0\n"
       "Visualizza=0\nFoglioStile=\n",
       0,
       {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    Sandbox box;
    box.Install(Fill(row.ini, box.archive()));
    const RunResult r = box.Run({"x.xml"});
    EXPECT_EQ(r.code, row.code) << r.out;
    Names expected;
    for (const std::string& warning : row.warnings) {
      expected.push_back("Avviso: impostazione ignorata in <" +
                         (box / "bin/quillovar.ini") + ">: " + warning);
    }
    EXPECT_EQ(Lines(r.err), expected);
    // Nothing was moved: no key asked for it where it counts.
    EXPECT_EQ(ListFolder(box.archive()), Names{});
  }
}

// A QUILLOVAR_INI that names no file is said, with the file read instead:
// a mistyped name must not silently give other settings.
TEST(SettingsFile, AMissingQuillovarIniIsSaid) {
  for (const bool beside : {true, false}) {
    SCOPED_TRACE(beside ? "a file beside the program" : "no other file");
    Sandbox box;
    box.Install(beside ? std::optional<std::string>("[Opzioni]\nRinomina=1\n")
                       : std::nullopt);
    RunOptions options;
    options.env = {"QUILLOVAR_INI=" + (box / "typo.ini")};
    const RunResult r = box.Run({"x.xml"}, options);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Lines(r.err),
              Names{"Avviso: il file di impostazioni <" + (box / "typo.ini") +
                    "> indicato da QUILLOVAR_INI non esiste o non è un file; " +
                    (beside ? "si legge <" + (box / "bin/quillovar.ini") + ">"
                            : "nessun file di impostazioni letto")});
    EXPECT_EQ(Exists(box.work() + "/" + kRenamed), beside);
  }
}

// XDG_CONFIG_HOME and HOME must be absolute; a relative one would read a
// settings file from the working folder, often a folder of strangers'
// files, so it is ignored.
TEST(SettingsFile, ARelativeConfigOrHomeFolderIsIgnored) {
  const struct {
    const char* rule;
    std::vector<std::string> env;
    const char* planted;  // a settings file in the working folder
  } rows[] = {
      {"a relative XDG_CONFIG_HOME",
       {"XDG_CONFIG_HOME=cfg"},
       "cfg/quillovar/quillovar.ini"},
      {"a relative HOME",
       {"XDG_CONFIG_HOME=", "HOME=."},
       ".config/quillovar/quillovar.ini"},
      {"a relative XDG_CONFIG_HOME does not fall back to a relative HOME",
       {"XDG_CONFIG_HOME=cfg", "HOME=home"},
       "home/.config/quillovar/quillovar.ini"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    Sandbox box;
    box.Install(std::nullopt);
    const std::string planted = box.work() + "/" + row.planted;
    std::filesystem::create_directories(FolderOf(planted));
    WriteFile(planted, box.MoveSettings() + "Rinomina=1\n");
    RunOptions options;
    options.env = row.env;
    const RunResult r = box.Run({"x.xml"}, options);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(Exists(box.work() + "/x.xml"));
    EXPECT_EQ(ListFolder(box.archive()), Names{});
  }
}

// "~/" stands for an absolute HOME only: with a relative one, the archive
// is not a folder of the working folder.
TEST(SettingsFile, TildeWithARelativeHomeIsNoFolder) {
  Sandbox box;
  box.Install("[Opzioni]\nDestinazione=~/archivio\nSposta=1\n");
  std::filesystem::create_directories(box.work() + "/archivio");
  RunOptions options;
  options.env = {"HOME=."};
  const RunResult r = box.Run({"x.xml"}, options);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(Lines(r.out), Names{"Errore: manca la cartella di destinazione."});
  EXPECT_EQ(ListFolder(box.work() + "/archivio"), Names{});
}

TEST(SettingsFile, AFolderStartingWithTildeIsInTheHomeFolder) {
  Sandbox box;
  box.Install("[Opzioni]\nDestinazione=~/archivio\nSposta=1\n");
  const std::string home = box / "home";
  std::filesystem::create_directories(home + "/archivio");
  RunOptions options;
  options.env = {"HOME=" + home};
  const RunResult r = box.Run({"x.xml"}, options);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ListFolder(home + "/archivio"), (Names{"x", "x.xml"}));
}

TEST(Move, PutsTheInvoiceInTheArchiveAndWorksThere) {
  Sandbox box;
  box.Install(box.MoveSettings());
  WriteFile(box.archive() + "/x.xml", "an older file of the same name");
  const RunResult r = box.Run({"/r", "x.xml"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ListFolder(box.work()), Names{});
  EXPECT_EQ(ListFolder(box.archive()),
            (Names{"x Rossi Srl 2019-05-23 12-2019", kRenamed}));
  EXPECT_EQ(ReadFile(box.archive() + "/" + kRenamed), Invoice());
  EXPECT_EQ(
      ReadFile(box.archive() + "/x Rossi Srl 2019-05-23 12-2019/fattura.pdf"),
      kPdf);
}

TEST(Move, ReplacesAFileOfTheSameName) {
  Sandbox box;
  box.Install(box.MoveSettings());
  WriteFile(box.archive() + "/x.xml", "an older file of the same name");
  const RunResult r = box.Run({"x.xml"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadFile(box.archive() + "/x.xml"), Invoice());
  EXPECT_FALSE(Exists(box.work() + "/x.xml"));
}

TEST(Move, AFileOfAnotherKindIsMovedBeforeItIsRefused) {
  Sandbox box;
  box.Install(box.MoveSettings());
  WriteFile(box.work() + "/x.txt", "text");
  const RunResult r = box.Run({"x.txt"});
  EXPECT_EQ(r.code, 4);
  EXPECT_EQ(Lines(r.out),
            Names{"Errore: il file deve essere .xml oppure .xml.p7m"});
  EXPECT_EQ(ReadFile(box.archive() + "/x.txt"), "text");
}

TEST(Move, WithoutADestinationFolderNothingMoves) {
  struct Row {
    const char* rule;
    std::string ini;  // "@" stands for the sandbox's root folder
  };
  const Row rows[] = {
      {"Sposta=1 without Destinazione", "[Opzioni]\nSposta=1\n"},
      {"a folder that does not exist",
       "[Opzioni]\nDestinazione=@/none\nSposta=1\n"},
      {"a file, not a folder",
       "[Opzioni]\nDestinazione=@/here/x.xml\nSposta=1\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    Sandbox box;
    box.Install(Fill(row.ini, box.root()));
    const RunResult r = box.Run({"x.xml"});
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(Lines(r.out),
              Names{"Errore: manca la cartella di destinazione."});
    EXPECT_EQ(ListFolder(box.work()), Names{"x.xml"});
    EXPECT_EQ(ReadFile(box.work() + "/x.xml"), Invoice());
  }
}

TEST(Move, AFailedMoveLeavesTheFileWhereItWas) {
  Sandbox box;
  box.Install(box.MoveSettings());
  // A folder in the way: no rename can replace it, not even as root.
  std::filesystem::create_directory(box.archive() + "/x.xml");
  WriteFile(box.archive() + "/x.xml/keep", "keep");
  const RunResult r = box.Run({"x.xml"});
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(Lines(r.out), Names{"Errore durante lo spostamento: 21"});
  EXPECT_EQ(ListFolder(box.work()), Names{"x.xml"});
  EXPECT_EQ(ReadFile(box.work() + "/x.xml"), Invoice());
  EXPECT_EQ(ReadFile(box.archive() + "/x.xml/keep"), "keep");
}

// The work folder read-only, as a network share mounted read-only would be:
// the file cannot be removed from where it is, so it is not moved and no
// copy reaches the archive. The read-only bind mount is made in a mount
// namespace of the run's own and goes with it.
TEST(Move, ASourceThatCannotBeRemovedStaysTheOnlyCopy) {
  if (access("/usr/bin/unshare", X_OK) != 0) {
    GTEST_SKIP() << "no unshare here to make a read-only folder";
  }
  Sandbox box;
  box.Install(box.MoveSettings());
  const std::string script =
      "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || "
      "exit 99; cd \"$1\" && shift && exec \"$@\"";
  const RunResult r =
      testing::Run({"unshare", "-m", "--propagation", "private", "/bin/sh",
                    "-c", script, "sh", box.work(), box.program(), "x.xml"});
  if (r.code == 99) {
    GTEST_SKIP() << "cannot make a read-only bind mount here (needs root "
                    "with CAP_SYS_ADMIN): "
                 << r.err;
  }
  EXPECT_EQ(r.code, 5) << r.err;
  EXPECT_EQ(Lines(r.out), Names{"Errore durante lo spostamento: 30"});
  EXPECT_EQ(ListFolder(box.work()), Names{"x.xml"});
  EXPECT_EQ(ReadFile(box.work() + "/x.xml"), Invoice());
  EXPECT_EQ(ListFolder(box.archive()), Names{});
}

// Whether the file was moved shows in the name handed to the opener: the
// name as typed when it stayed, the destination's when it moved.
TEST(Move, TheSameFolderIsTheSameDirectoryNotTheSameText) {
  struct Row {
    const char* rule;
    std::string file;         // as typed, in here/
    std::string destination;  // under here/, or here/ itself when empty
    std::string opened;       // the name the opener gets, under here/ when
                              // it starts with "/"
  };
  const Row rows[] = {
      {"a bare name lies in the working folder", "x.xml", "", "x.xml"},
      {"the same folder written another way", "sub/x.xml", "sub/../sub",
       "sub/x.xml"},
      {"a folder's name in another letter case is another folder", "sub/x.xml",
       "SUB", "/SUB/x.xml"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    Sandbox box;
    std::filesystem::create_directory(box.work() + "/sub");
    std::filesystem::create_directory(box.work() + "/SUB");
    std::filesystem::rename(box.work() + "/x.xml", box.work() + "/" + row.file);
    const std::string destination = row.destination.empty()
                                        ? box.work()
                                        : box.work() + "/" + row.destination;
    box.Install(box.MoveSettings(destination) + "Apre=1\n");
    const RunResult r = box.Run({row.file});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string opened =
        row.opened[0] == '/' ? box.work() + row.opened : row.opened;
    EXPECT_EQ(box.Opened(), Names{opened});
    EXPECT_EQ(
        ReadFile(row.opened[0] == '/' ? opened : box.work() + "/" + row.opened),
        Invoice());
  }
}

// Another file system for the archive: /dev/shm is memory, the temporary
// folder usually is not.
class CrossDeviceMove : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/dev/shm/quillovar-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      GTEST_SKIP() << "no /dev/shm here to move an invoice across file systems";
    }
    other_ = pattern;
    struct stat a, b;
    if (stat(box_.work().c_str(), &a) != 0 || stat(other_.c_str(), &b) != 0 ||
        a.st_dev == b.st_dev) {
      GTEST_SKIP() << "/dev/shm and the temporary folder are one file system "
                      "here: set TMPDIR to a disk folder to test a move "
                      "across file systems";
    }
  }
  void TearDown() override {
    if (!other_.empty()) std::filesystem::remove_all(other_);
  }

  Sandbox box_;
  std::string other_;
};

TEST_F(CrossDeviceMove, CopiesWholeThenRemovesTheSource) {
  const std::string source = box_.work() + "/x.xml";
  chmod(source.c_str(), 0640);
  const struct timespec times[2] = {{1558569600, 0}, {1558569600, 0}};
  utimensat(AT_FDCWD, source.c_str(), times, 0);
  WriteFile(other_ + "/x.xml", "an older file of the same name");
  box_.Install(box_.MoveSettings(other_));

  const RunResult r = box_.Run({"x.xml"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(ListFolder(box_.work()), Names{});
  // No temporary file is left beside the invoice and its attachment folder.
  EXPECT_EQ(ListFolder(other_), (Names{"x", "x.xml"}));
  EXPECT_EQ(ReadFile(other_ + "/x.xml"), Invoice());
  EXPECT_EQ(ReadFile(other_ + "/x/fattura.pdf"), kPdf);
  struct stat st;
  ASSERT_EQ(stat((other_ + "/x.xml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1558569600);
}

TEST_F(CrossDeviceMove, AFailedCopyLeavesTheSourceAndNoPartialFile) {
  // Larger than the file-size limit below, which fails the copy half-way,
  // as a full disk would.
  WriteFile(box_.work() + "/x.xml", Invoice(20000));
  WriteFile(other_ + "/x.xml", "an older file of the same name");
  box_.Install(box_.MoveSettings(other_));

  RunOptions options;
  options.before_exec_shell = "trap '' XFSZ; ulimit -f 8;";
  const RunResult r = box_.Run({"x.xml"}, options);
  EXPECT_EQ(r.code, 5) << r.err;
  EXPECT_EQ(Lines(r.out), Names{"Errore durante lo spostamento: 27"});
  EXPECT_EQ(ReadFile(box_.work() + "/x.xml"), Invoice(20000));
  EXPECT_EQ(ListFolder(other_), Names{"x.xml"});
  EXPECT_EQ(ReadFile(other_ + "/x.xml"), "an older file of the same name");
}

TEST(Open, HandsTheFinalXmlFileToTheOpener) {
  struct Row {
    const char* rule;
    std::optional<std::string> ini;
    std::vector<std::string> args;
  };
  const Row rows[] = {
      {"/a with /r: the renamed file", std::nullopt, {"/a", "/r", "x.xml"}},
      {"Apre=1 opens without /a", "[Opzioni]\nApre=1\n", {"/r", "x.xml"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    Sandbox box;
    box.Install(row.ini);
    const RunResult r = box.Run(row.args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(box.Opened(), Names{kRenamed});
  }
}

TEST(Open, NoOpenerOnThePathIsCode6AfterEveryFileIsWritten) {
  Sandbox box;
  box.Install(std::nullopt);
  RunOptions options;
  options.env = {"PATH=" + box.work()};  // a folder without xdg-open
  const RunResult r = box.Run({"/a", "x.xml"}, options);
  EXPECT_EQ(r.code, 6);
  EXPECT_EQ(Lines(r.out), Names{"Errore shell: 2"});
  EXPECT_EQ(ReadFile(box.work() + "/x/fattura.pdf"), kPdf);
}

TEST(Open, FileNamesArePassedAsTheyAreAndRunNothing) {
  struct Row {
    const char* rule;
    std::string file;
    std::string opened;
  };
  const Row rows[] = {
      {"shell syntax is only bytes of a name", "a;touch pwned$(id)`id`.xml",
       "a;touch pwned$(id)`id`.xml"},
      {"a name that looks like an option", "-a.xml", "./-a.xml"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    Sandbox box;
    std::filesystem::rename(box.work() + "/x.xml", box.work() + "/" + row.file);
    box.Install(std::nullopt);
    const RunResult r = box.Run({"/a", row.file});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(box.Opened(), Names{row.opened});
    const std::string folder = row.file.substr(0, row.file.size() - 4);
    EXPECT_EQ(ListFolder(box.work()), (Names{folder, row.file}));
  }
}

}  // namespace
}  // namespace quillovar
