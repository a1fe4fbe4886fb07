// The built program's command line as a Linux user types it: the switches
// in both forms, the full help and the version line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "envelope/envelope_testing.h"
#include "tests/testing/testing.h"

namespace quillovar {
namespace {

using testing::Lines;
using testing::ListFolder;
using testing::ReadFile;
using testing::RunOptions;
using testing::RunQuillovar;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;
using Names = std::vector<std::string>;

constexpr char kSample[] = "IT01234567890_00001.xml.p7m";
constexpr char kRenamed[] = "IT01234567890_00001 Rossi Srl 2019-05-23 12-2019";

std::string SamplePath() {
  return std::string(QUILLOVAR_SOURCE_DIR) + "/examples/" + kSample;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The bundled signed sample in here/, an archive folder, a settings file
// for /s, and a stand-in xdg-open that records the file it is given.
class CommandLineE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"here", "archive", "opener"}) {
      std::filesystem::create_directory(root_ / folder);
    }
    std::filesystem::copy_file(SamplePath(),
                               root_ / (std::string("here/") + kSample));
    WriteFile(root_ / "settings.ini",
              "[Opzioni]\nDestinazione=" + (root_ / "archive") + "\n");
    testing::WriteStandInOpener(root_ / "opener");
  }

  RunResult Run(const std::vector<std::string>& args) const {
    RunOptions options;
    options.env = {"QUILLOVAR_INI=" + (root_ / "settings.ini"),
                   "PATH=" + (root_ / "opener") + ":/usr/bin:/bin",
                   "OPENED=" + (root_ / "opened")};
    return RunQuillovar(args, root_ / "here", options);
  }

  std::string Opened() const {
    return testing::WaitForFile(root_ / "opened").value_or("<none>");
  }

  TempDir root_;
};

// Each dash switch does what its slash form does, in any letter case.
TEST_F(CommandLineE2E, DashSwitchesMeanTheSlashOnes) {
  const std::string xml = std::string(kRenamed) + ".xml";
  const std::string page = std::string(kRenamed) + ".html";
  const struct {
    const char* rule;
    std::vector<std::string> args;
    Names here;     // what here/ holds after the run
    Names archive;  // what archive/ holds
  } rows[] = {
      {"-r renames an envelope's XML file and folder",
       {"-r", kSample},
       {kRenamed, xml, kSample},
       {}},
      {"-R is -r", {"-R", kSample}, {kRenamed, xml, kSample}, {}},
      {"-v writes the page",
       {kSample, "-v"},
       {"IT01234567890_00001", "IT01234567890_00001.html",
        "IT01234567890_00001.xml", kSample},
       {}},
      {"-s moves first",
       {"-s", kSample},
       {},
       {"IT01234567890_00001", "IT01234567890_00001.xml", kSample}},
      {"the forms mix",
       {"/r", "-v", kSample},
       {kRenamed, page, xml, kSample},
       {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    std::filesystem::remove_all(root_ / "here");
    std::filesystem::remove_all(root_ / "archive");
    SetUp();
    const RunResult r = Run(row.args);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ListFolder(root_ / "here"), row.here);
    EXPECT_EQ(ListFolder(root_ / "archive"), row.archive);
  }
}

TEST_F(CommandLineE2E, DashAOpensWhatSlashAOpens) {
  const RunResult r = Run({"-a", "-v", kSample});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Opened(), "IT01234567890_00001.html\n");
}

// What the desktop entry runs on a double-clicked signed PDF: the PDF is
// written under its own name and opened, with no page and no folder.
TEST_F(CommandLineE2E, ADoubleClickedSignedPdfOpensThePdf) {
  const std::string pdf = "%PDF-1.4\n%%EOF\n";
  WriteFile(root_ / "here/contratto.pdf.p7m", testing::SignDer(pdf));
  const RunResult r = Run({"/v", "/a", "contratto.pdf.p7m"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Opened(), "contratto.pdf\n");
  EXPECT_EQ(ReadFile(root_ / "here/contratto.pdf"), pdf);
  EXPECT_EQ(ListFolder(root_ / "here"),
            (Names{kSample, "contratto.pdf", "contratto.pdf.p7m"}));
}

// The full help names every switch in both forms, --help, --version, "--",
// the exit codes, the settings file's places with this run's paths and the
// one this run reads, and the manual page.
TEST_F(CommandLineE2E, HelpSaysEverythingAUserNeeds) {
  const RunResult r = Run({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = Lines(r.out);
  const std::string column(19, ' ');
  const std::vector<std::string> expected = {
      "Uso: quillovar [OPZIONI] [--] FILE",
      "     quillovar --help | --version",
      "  /a, -a           alla fine apre il file .xml (con /v la pagina "
      ".html) con il",
      "  /s, -s           prima di tutto sposta la fattura nella cartella "
      "Destinazione",
      "  /r, -r           rinomina il file .xml e la cartella degli allegati",
      "  /v, -v           scrive accanto al file .xml una pagina HTML "
      "leggibile della",
      "  --               fine delle opzioni: ciò che segue è un nome di file,",
      "  -h, --help, /?   mostra questo aiuto",
      "  --version        mostra la versione del programma e delle librerie",
      "  0  fatto, anche quando il file non è una fattura; --help, --version",
      "  2  nessun file esistente indicato",
      "  3  /s senza una cartella Destinazione valida",
      "  4  il file non è né .xml né .p7m",
      "  5  lo spostamento non è riuscito",
      "  6  il programma predefinito non si avvia",
      "  7  il cambio di nome non è riuscito",
      "  1. QUILLOVAR_INI: " + (root_ / "settings.ini"),
      "  2. accanto al programma: " + testing::QuillovarBinary() + ".ini",
      "  3. dell'utente: /nonexistent/quillovar-tests/quillovar/quillovar.ini",
      "  4. di sistema: /etc/quillovar/quillovar.ini",
      "Questa esecuzione legge <" + (root_ / "settings.ini") + ">.",
  };
  for (const std::string& line : expected) {
    EXPECT_TRUE(Contains(lines, line)) << "missing: " << line << "\n" << r.out;
  }
  EXPECT_TRUE(lines.back().starts_with("Manuale completo: man quillovar (in /"))
      << lines.back();
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 80u) << line;  // bytes: fits 80 columns
  }
}

// Which settings file the help says a run reads follows the lookup: none,
// and a QUILLOVAR_INI naming no file, are said too.
TEST_F(CommandLineE2E, HelpSaysWhichSettingsFileThisRunReads) {
  const std::string missing = root_ / "missing.ini";
  const struct {
    const char* rule;
    std::vector<std::string> env;
    std::vector<std::string> lines;
  } rows[] = {
      {"no settings file anywhere",
       {"QUILLOVAR_INI=", "HOME=/nonexistent/quillovar-tests"},
       {"  1. QUILLOVAR_INI: (non impostata)",
        "Questa esecuzione non legge alcun file di impostazioni."}},
      {"a QUILLOVAR_INI naming no file",
       {"QUILLOVAR_INI=" + missing},
       {"Avviso: il file di impostazioni <" + missing +
            "> indicato da QUILLOVAR_INI non esiste o non è un file; nessun "
            "file di impostazioni letto",
        "Questa esecuzione non legge alcun file di impostazioni."}},
      {"relative XDG_CONFIG_HOME and HOME are not looked at",
       {"XDG_CONFIG_HOME=cfg", "HOME=."},
       {"  3. dell'utente: (XDG_CONFIG_HOME e HOME non impostate o relative)"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rule);
    RunOptions options;
    options.env = row.env;
    const RunResult r = RunQuillovar({"--help"}, root_ / "here", options);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    for (const std::string& line : row.lines) {
      EXPECT_TRUE(Contains(Lines(r.out), line)) << "missing: " << line << "\n"
                                                << r.out;
    }
  }
}

// The version line names the libxslt and libxml2 the view would load from
// their files, without loading them: a library folder first on
// LD_LIBRARY_PATH holding a libxslt.so.1 that is no library at all still
// gives its version, and the run does not fail.
TEST_F(CommandLineE2E, VersionNamesTheViewLibrariesWithoutLoadingThem) {
  const std::string lib = root_ / "lib";
  std::filesystem::create_directory(lib);
  WriteFile(lib + "/libxslt.so.1.9.87", "not a library");
  std::filesystem::create_symlink("libxslt.so.1.9.87", lib + "/libxslt.so.1");
  RunOptions options;
  options.env = {"LD_LIBRARY_PATH=" + lib};
  const RunResult r = RunQuillovar({"--version"}, root_ / "here", options);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("; per /v: libxslt 1.9.87, libxml2 2."),
            std::string::npos)
      << lines[0];
  EXPECT_TRUE(lines[0].ends_with(")")) << lines[0];
}

}  // namespace
}  // namespace quillovar
