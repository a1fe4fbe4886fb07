/*
 * Checks DecodeStrictBase64 against a table of texts built from one flat encoding: layouts that
 * envelope writers produce must be taken, broken layouts must be refused. Every taken text must
 * decode to exactly what the lenient decoder gives with blanks skipped. InLines lays the text out,
 * and Strict and Lenient turn both decoders' results into strings that compare directly.
 */
#include "envelope/strict_base64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/testing/testing.h"
#include "text/base64.h"

namespace quillovar {
namespace {

using testing::EncodeBase64;

// text in lines of the given widths, one after another, the last width
// repeated, each line ended with line_end.
std::string InLines(const std::string& flat, std::vector<size_t> widths,
                    const std::string& line_end = "\n") {
  std::string out;
  for (size_t at = 0, line = 0; at < flat.size(); ++line) {
    const size_t width = widths[std::min(line, widths.size() - 1)];
    // substr stops at the end of flat, so the last line may be shorter than its width, and it
    // still gets line_end.
    out += flat.substr(at, width) + line_end;
    at += width;
  }
  return out;
}

std::optional<std::string> Strict(const std::string& text, size_t max_width) {
  const std::optional<FileBytes> decoded = DecodeStrictBase64(text, max_width);
  if (!decoded.has_value()) return std::nullopt;
  return std::string(decoded->view());
}

// What the lenient decoder of Base64 text gives, every blank skipped.
std::string Lenient(const std::string& text) {
  std::unique_ptr<char[]> storage;
  const std::optional<size_t> size =
      DecodeBase64(text, &storage, Blanks::kSkip);
  // A failure becomes a fixed text, so the comparison below still has a string to compare.
  return size ? std::string(storage.get(), *size) : "(fails)";
}

TEST(DecodeStrictBase64, TakesTheWritersLayoutsAndLeavesEveryOther) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 53 + 1);
  // Lengths that end with two "=", one, and none.
  const std::string two = EncodeBase64(bytes.substr(0, 4000));
  // 4000 bytes are 1333 groups of 3 plus 1 left over, so two "="; 4001 leave 2 over, so one "=";
  // 4002 leave none.
  const std::string one = EncodeBase64(bytes.substr(0, 4001));
  const std::string none = EncodeBase64(bytes.substr(0, 4002));
  struct Row {
    const char* rule;
    std::string text;
    size_t max_width;
    bool taken;
  };
  const std::vector<Row> rows = {
      {"64-letter lines, two = at the end", InLines(two, {64}), 76, true},
      {"76-letter lines, CR LF, one =", InLines(one, {76}, "\r\n"), 76, true},
      {"76-letter lines, no =", InLines(none, {76}), 76, true},
      {"no line end after the last line",
       InLines(two, {64}).substr(0, InLines(two, {64}).size() - 1), 76, true},
      {"more line ends after the last line", InLines(two, {64}) + "\r\n\n", 76,
       true},
      {"one line, no line end", two, SIZE_MAX, true},
      {"a line broken in two, the rest as before",
       InLines(two, {64, 30, 34, 64}), 76, true},
      {"lines of a width that splits groups", InLines(one, {75}), 76, true},
      {"lines wider than allowed", InLines(two, {80}), 76, false},
      {"one line wider than allowed", two, 76, false},
      {"an empty line inside", InLines(two, {64, 64, 0, 64}), 76, false},
      {"a CR without its LF", InLines(two, {64}, "\r"), SIZE_MAX, false},
      {"a blank at a line end", InLines(two, {64}, " \n"), 76, false},
      {"= before the end", "QQ==" + InLines(two, {64}), 76, false},
      {"three =", one.substr(0, one.size() - 1) + "==", SIZE_MAX, false},
      {"= alone on the last line",
       InLines(two.substr(0, two.size() - 2), {64}) + "==\n", 76, false},
      {"letters not a multiple of 4", InLines(none + "QQ", {64}), 76, false},
      {"nothing but line ends", "\r\n\n", 76, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    const std::optional<std::string> decoded = Strict(row.text, row.max_width);
    // ASSERT stops at the first wrong row, and SCOPED_TRACE names that row.
    ASSERT_EQ(decoded.has_value(), row.taken);
    if (decoded.has_value()) {
      EXPECT_TRUE(*decoded == Lenient(row.text));
    }
  }
}

}  // namespace
}  // namespace quillovar
