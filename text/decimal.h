// Exact sums of decimal numerals as invoices write amounts ("-1234.50").
//
// Amounts may carry 11 integer and 8 decimal digits, more than a double
// holds exactly, so a total shown to a person is added up here digit for
// digit and never passes through binary floating point.
#ifndef QUILLOVAR_TEXT_DECIMAL_H_
#define QUILLOVAR_TEXT_DECIMAL_H_

#include <string>
#include <string_view>

namespace quillovar {

class DecimalSum {
 public:
  // GCC's 128-bit integer, which the standard does not name.
  __extension__ using Int128 = __int128;

  // The most decimal places a numeral may have, and the most a sum can be
  // rounded to.
  static constexpr int kMaxDecimals = 18;

  // Adds one numeral: blanks around it, an optional "+" or "-", digits with
  // at most one "." among or around them, and at least one digit ("12",
  // "-0.5", ".5", "5."). Returns false, and leaves the sum unusable, when the
  // text is no such numeral, has more than kMaxDecimals decimal places, or
  // the sum would leave the range of about 20 integer digits.
  bool Add(std::string_view numeral);

  // False once an Add has failed.
  bool valid() const { return valid_; }

  // The sum rounded half away from zero to `decimals` places (0 to
  // kMaxDecimals), written with a "." and no grouping: "-1234.50", "0.00".
  // Zero is never negative. Empty when the sum is unusable.
  std::string Rounded(int decimals) const;

 private:
  Int128 scaled_ = 0;  // the sum in units of 10^-kMaxDecimals
  bool valid_ = true;
};

}  // namespace quillovar

#endif  // QUILLOVAR_TEXT_DECIMAL_H_
