// Files from strangers and a hostile machine: nothing an invoice says may
// make the program read or fetch anything, write outside its folder, crash,
// hang or eat memory; a failing or killed run never leaves a half-written
// file under a final name.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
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
using testing::RunQuillovar;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;

std::string Invoice(const std::string& body, const std::string& doctype = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype +
         "<p:FatturaElettronica xmlns:p=\"urn:x\"><FatturaElettronicaBody>" +
         body + "</FatturaElettronicaBody></p:FatturaElettronica>\n";
}

std::string Block(const std::string& name, const std::string& content_text) {
  return "<Allegati><NomeAttachment>" + name + "</NomeAttachment><Attachment>" +
         content_text + "</Attachment></Allegati>";
}

// A TCP socket listening on loopback; tells whether anyone connected.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd_, 4);
    socklen_t size = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
  }
  ~LoopbackListener() { close(fd_); }
  int port() const { return port_; }
  bool Contacted() const {
    const int client = accept(fd_, nullptr, nullptr);
    if (client < 0) return false;
    close(client);
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Each DOCTYPE below tries to make the parser pull in outside data. The run must still end with
// code 0 and nothing written. It must also not contact the listener, which would show up as a
// connection queued on its port.
TEST(HostileE2E, NothingOutsideTheInvoiceIsReadOrFetched) {
  TempDir dir;
  LoopbackListener listener;
  // Every network entity and DTD below points at this listener, so any fetch the program attempts
  // ends as a queued connection that Contacted then finds.
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.port());
  WriteFile(dir / "secret.txt", "U0VDUkVU");  // "SECRET" in Base64
  // The FIFO has no writer, so opening it for reading would block forever; only a parser that
  // never opens it gets past this case.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct {
    std::string doctype;
    const char* rule;
  } cases[] = {
      {"<!DOCTYPE p:FatturaElettronica [<!ENTITY x SYSTEM \"" +
           (dir / "secret.txt") + "\">]>",
       "an external entity naming a local file"},
      {"<!DOCTYPE p:FatturaElettronica [<!ENTITY x SYSTEM \"" + (dir / "fifo") +
           "\">]>",
       "an external entity naming a FIFO (reading it would hang)"},
      {"<!DOCTYPE p:FatturaElettronica [<!ENTITY x SYSTEM \"" + url + "/x\">]>",
       "an external entity on the network"},
      {"<!DOCTYPE p:FatturaElettronica SYSTEM \"" + url +
           "/x.dtd\" [<!ENTITY x SYSTEM \"" + url + "/y\">]>",
       "an external DTD"},
      {"<!DOCTYPE p:FatturaElettronica [<!ENTITY % p SYSTEM \"" + url +
           "/p\"> %p; <!ENTITY x SYSTEM \"" + url + "/y\">]>",
       "a parameter entity"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    // inv.xml is rewritten for each case; the attachment content is just the entity reference, so
    // whatever the entity expands to would become the attachment's Base64 text.
    WriteFile(dir / "inv.xml", Invoice(Block("a.txt", "&x;"), c.doctype));
    testing::RunOptions options;
    options.cwd = dir.path();
    // The run goes through timeout rather than RunQuillovar, so a hang, as on the FIFO, ends after
    // 10 seconds with timeout's own nonzero exit code and fails the code check instead of stalling
    // the suite.
    const RunResult r = testing::Run(
        {"timeout", "10", testing::QuillovarBinary(), "inv.xml"}, options);
    EXPECT_EQ(r.code, 0) << r.err;
    // The entity reads as nothing: the attachment is empty, so reported.
    EXPECT_EQ(r.out, "L'allegato 1 non è codificato Base64 correttamente.\n");
    // The empty text is bad Base64, so no file is written and the attachment folder stays empty.
    EXPECT_TRUE(ListFolder(dir / "inv").empty());
    // accept is non-blocking, so this only sees connections already made by the run that just
    // ended.
    EXPECT_FALSE(listener.Contacted());
    // Removing the folder makes each case start without the previous case's inv folder.
    testing::Shell("rm -rf " + (dir / "inv"));
  }
}

// Three shapes aimed at the parser's limits, each run in its own folder and judged by exit code
// and, for failures, by the second report line.
TEST(HostileE2E, ShapesThatCouldExhaustTheParser) {
  // 100,000 opening tags followed by 100,000 closing ones, placed before a valid block; code 0
  // means this depth neither crashes the run nor stops it.
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "<x>";
  for (int i = 0; i < 100000; ++i) nested += "</x>";
  // a0 holds 10 characters, and each later entity repeats the one before it 10 times. So a_i
  // stands for 10^(i+1) characters, and a11, used as the attachment, would expand to 10^12
  // characters unless the parser's amplification limit stops it.
  std::string bomb =
      "<!DOCTYPE p:FatturaElettronica [<!ENTITY a0 'xxxxxxxxxx'>";
  // The loop runs i = 1 to 11, so a11 is the last entity declared, and it is the one the
  // attachment references.
  for (int i = 1; i < 12; ++i) {
    bomb += "<!ENTITY a" + std::to_string(i) + " '";
    for (int k = 0; k < 10; ++k) bomb += "&a" + std::to_string(i - 1) + ";";
    bomb += "'>";
  }
  bomb += "]>";
  struct {
    std::string xml;
    int code;
    std::string report;  // second line of the report, or empty
    const char* rule;
  } cases[] = {
      {Invoice("<Allegati>" + nested + "</Allegati>" + Block("a.txt", "YQ==")),
       0, "", "100,000 nested elements"},
      {Invoice(Block("a.txt", "&a11;"), bomb), 1,
       "limit on input amplification factor (from DTD and entities) breached",
       "entity amplification"},
      {Invoice(Block("\xFF\xFE.txt", "YQ==")), 1,
       "not well-formed (invalid token)", "invalid UTF-8 in a name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    TempDir dir;
    WriteFile(dir / "inv.xml", c.xml);
    const RunResult r = RunQuillovar({"inv.xml"}, dir.path());
    EXPECT_EQ(r.code, c.code) << r.err;
    // Only failing cases set a report; its first line is the fixed exception header, so only the
    // second line, the parser's own message, is compared.
    if (!c.report.empty()) {
      const std::vector<std::string> lines = Lines(r.err);
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[1], c.report);
    }
  }
}

// Four names try to leave the folder: by parent steps, by an absolute path, by a character
// reference that decodes to a slash, and with a tab. All must land inside inv under cleaned names.
TEST(HostileE2E, NamesStayInsideTheFolder) {
  TempDir dir;
  // The character reference is decoded by the parser before the name is cleaned, so &#x2F; is
  // treated like a literal slash and becomes '-'.
  WriteFile(dir / "inv.xml",
            Invoice(Block("../../escape.txt", "YQ==") +
                    Block("/etc/x", "Yg==") + Block("tab\there.txt", "Yw==") +
                    Block("&#x2F;..&#x2F;ref.txt", "ZA==")));
  const RunResult r = RunQuillovar({"inv.xml"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err;
  // Nothing may appear beside inv.xml, in particular no escape.txt reached through "../..".
  EXPECT_EQ(ListFolder(dir.path()),
            (std::vector<std::string>{"inv", "inv.xml"}));
  // Each slash becomes '-', so every name stays a single component, and dots and the tab are kept.
  // "/etc/x" has no dot after cleaning, so it gets the trailing dot that any name without format
  // gets.
  EXPECT_EQ(ListFolder(dir / "inv"),
            (std::vector<std::string>{"-..-ref.txt", "-etc-x.",
                                      "..-..-escape.txt", "tab\there.txt"}));
}

// Generates deterministic bytes quickly.
std::string PseudoRandom(size_t size) {
  // The seed is fixed, so every call with the same size returns the same bytes. Each byte costs
  // three shift-and-xor steps on a 64-bit state, and only the low 8 bits are kept.
  std::string bytes(size, '\0');
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    bytes[i] = static_cast<char>(x);
  }
  return bytes;
}

// 200u << 20 is 209,715,200 bytes. As Base64 in 76-character lines the XML is about 283 MB, so the
// decoded attachment is about 0.74 of the input's size.
TEST(HostileE2E, A200MegabyteAttachmentIsExactAndNeedsNoCopyOfItself) {
  TempDir dir;
  // The bytes cover every value from 0 to 255, so any decoding slip or truncation shows in the
  // byte-for-byte comparison.
  const std::string bytes = PseudoRandom(200u << 20);
  const std::string xml = Invoice(Block("big.bin", EncodeBase64(bytes, 76)));
  WriteFile(dir / "inv.xml", xml);
  testing::RunOptions options;
  // measure_rss makes the run report the child's peak resident memory in KB as max_rss_kb.
  options.measure_rss = true;
  const RunResult r = RunQuillovar({"inv.xml"}, dir.path(), options);
  EXPECT_EQ(r.code, 0) << r.err;
  // The comparison uses EXPECT_TRUE rather than EXPECT_EQ so that a mismatch does not print two
  // 200 MB strings.
  EXPECT_TRUE(ReadFile(dir / "inv/big.bin") == bytes);
#if !defined(QUILLOVAR_SANITIZED)
  // The input is held once; the attachment is decoded a piece at a time.
  EXPECT_LE(r.max_rss_kb, static_cast<long>(xml.size() / 1024 * 3 / 2))
      << "peak RSS " << r.max_rss_kb << " KB for " << xml.size() / 1024
      << " KB of input";
#endif
}

// The 40 MiB attachment makes writing take long enough for kills between 2 and 150 ms to land at
// different stages of the run.
TEST(HostileE2E, AKilledRunNeverLeavesAPartialFileUnderAFinalName) {
  TempDir dir;
  const std::string bytes = PseudoRandom(40u << 20);
  WriteFile(dir / "inv.xml",
            Invoice(Block("big.bin", EncodeBase64(bytes, 76))));
  for (int delay_ms : {2, 10, 30, 60, 100, 150}) {
    SCOPED_TRACE(delay_ms);
    // Each round recreates the folder with an earlier file of known content, since a run that
    // completed would have replaced it.
    testing::Shell("rm -rf " + (dir / "inv") + " && mkdir " + (dir / "inv") +
                   " && printf earlier > " + (dir / "inv/big.bin"));
    testing::RunOptions options;
    options.kill_after_ms = delay_ms;
    // The killed run's exit code is ignored; only the state of the files it leaves behind is
    // judged.
    RunQuillovar({"inv.xml"}, dir.path(), options);
    // Whatever the moment, the file holds the earlier or the whole new bytes.
    const std::string now = ReadFile(dir / "inv/big.bin");
    // On failure the size printed shows how far a partial write got.
    EXPECT_TRUE(now == "earlier" || now == bytes) << now.size() << " bytes";
  }
  // With no earlier file, the folder holds nothing or the whole file: a
  // half-written one has no name, not even a temporary one.
  for (int delay_ms : {10, 30, 60, 100}) {
    SCOPED_TRACE(delay_ms);
    testing::Shell("rm -rf " + (dir / "inv"));
    testing::RunOptions options;
    options.kill_after_ms = delay_ms;
    RunQuillovar({"inv.xml"}, dir.path(), options);
    // FilesIn lists every file in the folder, so a leftover temporary file under any name fails
    // the check just as a truncated big.bin would.
    const testing::Files files = testing::FilesIn(dir / "inv");
    const testing::Files whole = {{"big.bin", bytes}};
    EXPECT_TRUE(files.empty() || files == whole) << files.size() << " files";
  }
}

// The shell closes descriptor 1 before exec. The bad Base64 block makes the program print a line
// on standard output; that write fails, and the run must end with code 1 and a report on standard
// error. The number in the report is the system error for writing to a closed descriptor.
TEST(HostileE2E, StandardOutputThatCannotBeWritten) {
  TempDir dir;
  WriteFile(dir / "inv.xml", Invoice(Block("a.txt", "not base64")));
  testing::RunOptions closed;
  closed.before_exec_shell = "exec 1>&-;";
  const RunResult r = RunQuillovar({"inv.xml"}, dir.path(), closed);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "Exception EInOutError in module quillovar at 00000000.\n"
            "I/O error 9.\n\n");
}

// Two runs write into one folder at the same moment, over three rounds to raise the chance of
// overlap. Each must get exactly its own attachment, with no extra names left in the folder.
TEST(HostileE2E, TwoRunsAtOnceInOneFolder) {
  TempDir dir;
  const std::string a = PseudoRandom(8u << 20);
  // b has the same 8 MiB length as a but different bytes, so a file written by the wrong run is
  // caught by the comparison.
  const std::string b = a.substr(1) + "b";
  WriteFile(dir / "a.xml", Invoice(Block("doc.pdf", EncodeBase64(a, 76))));
  WriteFile(dir / "b.xml", Invoice(Block("doc.pdf", EncodeBase64(b, 76))));
  for (int round = 0; round < 3; ++round) {
    // Each thread writes only its own RunResult, and both are read only after join.
    RunResult ra, rb;
    std::thread first([&] { ra = RunQuillovar({"a.xml"}, dir.path()); });
    std::thread second([&] { rb = RunQuillovar({"b.xml"}, dir.path()); });
    first.join();
    second.join();
    EXPECT_EQ(ra.code, 0) << ra.err;
    EXPECT_EQ(rb.code, 0) << rb.err;
    EXPECT_TRUE(ReadFile(dir / "a/doc.pdf") == a);
    EXPECT_TRUE(ReadFile(dir / "b/doc.pdf") == b);
  }
  EXPECT_EQ(ListFolder(dir.path()),
            (std::vector<std::string>{"a", "a.xml", "b", "b.xml"}));
}

}  // namespace
}  // namespace quillovar
