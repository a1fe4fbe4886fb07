// A mapped input file cut short by someone else is reported, not a crash.
#include "platform/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "tests/testing/testing.h"

namespace quillovar {
namespace {

using testing::TempDir;

TEST(FileBytesDeathTest, AFileCutShortWhileMappedIsReportedNotACrash) {
  TempDir dir;
  testing::WriteFile(dir / "f", std::string(1 << 20, 'x'));
  EXPECT_EXIT(
      {
        ReportCutShortFiles();
        FileBytes bytes;
        FileBytes::Read(dir / "f", &bytes);
        truncate((dir / "f").c_str(), 0);
        volatile char last = bytes.view().back();
        (void)last;
      },
      ::testing::ExitedWithCode(1),
      "Exception EReadError in module quillovar at 00000000.\n"
      "A file was cut short while it was being read.");
}

}  // namespace
}  // namespace quillovar
