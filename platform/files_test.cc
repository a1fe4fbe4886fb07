#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/io.h"
#include "tests/testing/testing.h"
#include "text/error.h"

namespace quillovar {
namespace {

using testing::ListFolder;
using testing::ReadFile;
using testing::TempDir;

// Writes data as the program writes every file, errors included.
void WriteFileAtomically(const std::string& path, std::string_view data) {
  AtomicFile file;
  if (!(file.Open(path) && file.Write(data) && file.Commit())) {
    ThrowFileFailure(file, path);
  }
}

// Runs body with writes limited to limit bytes a file, as a full disk would
// limit them, and the limit's signal ignored so that writes fail instead.
template <typename Body>
void WithFileSizeLimit(rlim_t limit, Body body) {
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &small);
  body();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
}

TEST(AtomicFile, ReplacesAnEarlierFileAndLeavesNoTemporary) {
  TempDir dir;
  testing::WriteFile(dir / "a.pdf", "old contents");
  WriteFileAtomically(dir / "a.pdf", "new");
  EXPECT_EQ(ReadFile(dir / "a.pdf"), "new");
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"a.pdf"});
}

// What stands at the final name decides how it is replaced: files are
// swapped out, anything else is left to rename's own rules.
TEST(AtomicFile, ReplacesOnlyTheNameWhateverStandsThere) {
  TempDir dir;
  testing::WriteFile(dir / "other.pdf", "other");
  ASSERT_EQ(symlink("other.pdf", (dir / "link.pdf").c_str()), 0);
  WriteFileAtomically(dir / "link.pdf", "new");
  EXPECT_EQ(ReadFile(dir / "link.pdf"), "new");
  EXPECT_EQ(ReadFile(dir / "other.pdf"), "other");

  ASSERT_EQ(link((dir / "other.pdf").c_str(), (dir / "twin.pdf").c_str()), 0);
  WriteFileAtomically(dir / "twin.pdf", "newer");
  EXPECT_EQ(ReadFile(dir / "twin.pdf"), "newer");
  EXPECT_EQ(ReadFile(dir / "other.pdf"), "other");

  ASSERT_EQ(mkdir((dir / "folder.pdf").c_str(), 0777), 0);
  testing::WriteFile(dir / "folder.pdf/inside", "kept");
  try {
    WriteFileAtomically(dir / "folder.pdf", "data");
    ADD_FAILURE() << "expected an error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "Cannot create file \"" + (dir / "folder.pdf") +
                               "\". Is a directory");
  }
  EXPECT_EQ(ReadFile(dir / "folder.pdf/inside"), "kept");
  EXPECT_EQ(ListFolder(dir.path()),
            (std::vector<std::string>{"folder.pdf", "link.pdf", "other.pdf",
                                      "twin.pdf"}));
}

// Thousands of pieces go out in batches; what was written reads back whole
// from the mapping, and stays readable after the rename.
TEST(AtomicFile, WritesPiecesAndMapsWhatItWrote) {
  TempDir dir;
  std::string expected;
  std::vector<std::string> storage;
  for (int i = 0; i < 3000; ++i)
    storage.push_back(std::string(i % 7, static_cast<char>('a' + i % 26)));
  std::vector<std::string_view> pieces(storage.begin(), storage.end());
  for (const std::string& piece : storage) expected += piece;
  AtomicFile file;
  ASSERT_TRUE(file.Open(dir / "x.xml"));
  ASSERT_TRUE(file.Write(std::string_view("<r>")));
  ASSERT_TRUE(file.Write(pieces));
  FileBytes mapped;
  ASSERT_EQ(file.MapWritten(&mapped), 0);
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(mapped.view(), "<r>" + expected);
  EXPECT_EQ(ReadFile(dir / "x.xml"), "<r>" + expected);

  // A size limit stops the pieces part-way: the error is a write error.
  AtomicFile limited;
  bool opened = false, wrote = false;
  WithFileSizeLimit(5000, [&] {
    opened = limited.Open(dir / "y.xml");
    wrote = opened && limited.Write(pieces);
  });
  EXPECT_TRUE(opened);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(limited.stage(), AtomicFile::Stage::kWrite);
  EXPECT_EQ(limited.error(), EFBIG);
}

TEST(AtomicFile, NamesThatCannotBeFilesAreCreateErrors) {
  TempDir dir;
  const std::string long_name(300, 'x');
  const std::string cases[] = {dir / ".", dir / "..", dir / long_name,
                               dir / "missing/a.pdf"};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    try {
      WriteFileAtomically(path, "data");
      ADD_FAILURE() << "expected an error";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), "EFCreateError");
      EXPECT_EQ(e.message().rfind("Cannot create file \"" + path + "\". ", 0),
                0u)
          << e.message();
    }
    EXPECT_TRUE(ListFolder(dir.path()).empty());
  }
}

TEST(AtomicFile, AFailedWriteKeepsTheEarlierFileWhole) {
  TempDir dir;
  testing::WriteFile(dir / "a.pdf", "earlier");
  // A file-size limit makes the write fail half-way, like a full disk.
  std::string kind, message;
  WithFileSizeLimit(1000, [&] {
    try {
      WriteFileAtomically(dir / "a.pdf", std::string(5000, 'x'));
    } catch (const Error& e) {
      kind = e.kind();
      message = e.message();
    }
  });
  EXPECT_EQ(kind, "EWriteError");
  EXPECT_EQ(message,
            "Cannot write file \"" + (dir / "a.pdf") + "\". File too large");
  EXPECT_EQ(ReadFile(dir / "a.pdf"), "earlier");
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"a.pdf"});
}

TEST(ReadWholeFile, ReadsEveryByteAndReportsErrno) {
  TempDir dir;
  std::string bytes(200000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 31);
  testing::WriteFile(dir / "f", bytes);
  std::string read;
  EXPECT_EQ(ReadWholeFile(dir / "f", &read), 0);
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(ReadWholeFile(dir / "none", &read), ENOENT);
}

TEST(IsFile, FoldersDoNotCount) {
  TempDir dir;
  testing::WriteFile(dir / "f", "");
  EXPECT_TRUE(IsFile(dir / "f"));
  EXPECT_FALSE(IsFile(dir.path()));
  EXPECT_TRUE(IsFolder(dir.path()));
  EXPECT_FALSE(IsFile(""));
}

TEST(FileBytes, MapsRegularFilesAndReadsOthers) {
  TempDir dir;
  testing::WriteFile(dir / "f", "contents");
  testing::WriteFile(dir / "empty", "");
  FileBytes bytes;
  EXPECT_EQ(FileBytes::Read(dir / "f", &bytes), 0);
  EXPECT_EQ(bytes.view(), "contents");
  EXPECT_EQ(FileBytes::Read(dir / "empty", &bytes), 0);
  EXPECT_EQ(bytes.view(), "");
  EXPECT_EQ(FileBytes::Read(dir / "none", &bytes), ENOENT);
  FileBytes moved(std::string("owned"));
  bytes = std::move(moved);
  EXPECT_EQ(bytes.view(), "owned");
}

// A FIFO (a named pipe fed by another program) cannot be mapped: its bytes
// are read through the descriptor opened for the mapping. Closed and opened
// again in between, the pipe can lose its writer (EPIPE there) and leave
// the reader waiting for another.
TEST(FileBytes, ReadsAFifoThroughItsOneOpen) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::string bytes(1 << 20, 'f');  // more than a pipe holds
  auto* previous = std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    const int fd = open((dir / "fifo").c_str(), O_WRONLY | O_CLOEXEC);
    const bool whole = WriteAll(fd, bytes) == 0;
    close(fd);
    EXPECT_TRUE(whole) << "the reader closed the pipe";
    if (!whole) {
      // A reader waiting to open the FIFO again gets an end of file,
      // instead of waiting for ever.
      close(open((dir / "fifo").c_str(), O_RDWR | O_CLOEXEC));
    }
  });
  FileBytes read;
  EXPECT_EQ(FileBytes::Read(dir / "fifo", &read), 0);
  writer.join();
  std::signal(SIGPIPE, previous);
  EXPECT_TRUE(read.view() == bytes) << read.view().size() << " bytes";
}

// Views into the bytes are kept across moves (the envelope step keeps the
// pieces of a content that way), for short owned bytes too, which a string
// would keep inside the object that moves.
TEST(FileBytes, ViewsSurviveMoves) {
  TempDir dir;
  testing::WriteFile(dir / "f", "mapped");
  FileBytes mapped;
  ASSERT_EQ(FileBytes::Read(dir / "f", &mapped), 0);
  FileBytes owned(std::string_view("owned"));
  for (FileBytes* bytes : {&mapped, &owned}) {
    const std::string expected(bytes->view());
    SCOPED_TRACE(expected);
    const std::string_view piece = bytes->view().substr(1, 3);
    FileBytes moved(std::move(*bytes));
    EXPECT_EQ(bytes->view(), "");
    FileBytes assigned;
    assigned = std::move(moved);
    EXPECT_EQ(moved.view(), "");
    EXPECT_EQ(assigned.view(), expected);
    EXPECT_EQ(assigned.view().data() + 1, piece.data());
    EXPECT_EQ(piece, expected.substr(1, 3));
  }
}

}  // namespace
}  // namespace quillovar
