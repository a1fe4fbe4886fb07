#include "text/decimal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillovar {
namespace {

std::string Sum(const std::vector<std::string>& numerals, int decimals) {
  DecimalSum sum;
  for (const std::string& n : numerals) sum.Add(n);
  return sum.Rounded(decimals);
}

TEST(DecimalSum, AddsExactlyAndRoundsHalfAwayFromZero) {
  struct Case {
    std::vector<std::string> numerals;
    int decimals;
    const char* sum;
  };
  const Case kCases[] = {
      // The schema's widest amount, which a double cannot hold.
      {{"48644522360.96227886"}, 8, "48644522360.96227886"},
      {{"48644522360.96227886"}, 2, "48644522360.96"},
      // Sums that binary floating point gets wrong in the last digits.
      {{"-8697989730.13", "0.00", "0.01"}, 2, "-8697989730.12"},
      {{"0.1", "0.2"}, 2, "0.30"},
      {{"99999999999.99", "99999999999.99"}, 2, "199999999999.98"},
      // Half away from zero, on both sides.
      {{"0.005"}, 2, "0.01"},
      {{"-0.005"}, 2, "-0.01"},
      {{"0.00499999"}, 2, "0.00"},
      // A negative sum that rounds to zero is zero.
      {{"-0.001"}, 2, "0.00"},
      {{"-1.00", "1.00"}, 2, "0.00"},
      // Signs, blanks around, a point at either end, no decimals at all.
      {{" +12 ", "\n-2.5\t", ".5", "5."}, 2, "15.00"},
      {{"7"}, 0, "7"},
      {{}, 2, "0.00"},
      // Many decimals.
      {{"0.000000000000000001"}, 18, "0.000000000000000001"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sum);
    EXPECT_EQ(Sum(c.numerals, c.decimals), c.sum);
  }
}

TEST(DecimalSum, TextThatIsNoNumeralMakesTheSumUnusable) {
  const char* kBad[] = {
      "",                       // nothing
      "-",                      // a sign alone
      ".",                      // a point alone
      "1.2.3",                  // two points
      "1,50",                   // a decimal comma
      "1e3",                    // an exponent
      "NaN",                    // a word
      "1 000",                  // a blank inside
      "--1",                    // two signs
      "0.0000000000000000001",  // 19 decimal places
      "100000000000000000000",  // 21 integer digits
  };
  for (const char* bad : kBad) {
    SCOPED_TRACE(bad);
    DecimalSum sum;
    sum.Add("1.00");
    EXPECT_FALSE(sum.Add(bad));
    EXPECT_FALSE(sum.valid());
    EXPECT_EQ(sum.Rounded(2), "");
    // And it stays unusable.
    EXPECT_FALSE(sum.Add("1.00"));
  }
}

TEST(DecimalSum, ASumThatLeavesTheRangeIsUnusable) {
  // Twenty integer digits are the most a sum may have.
  DecimalSum sum;
  ASSERT_TRUE(sum.Add("99999999999999999999.99"));
  ASSERT_TRUE(sum.Add("-99999999999999999999.99"));
  ASSERT_TRUE(sum.Add("99999999999999999999.99"));
  EXPECT_EQ(sum.Rounded(2), "99999999999999999999.99");
  EXPECT_FALSE(sum.Add("0.01"));
  EXPECT_EQ(sum.Rounded(2), "");
}

}  // namespace
}  // namespace quillovar
