/*
 * Each numeral is parsed into a signed count of 10^-18 units and added into one 128-bit total,
 * which Rounded turns back into text. The first bad numeral or out-of-range total clears valid_
 * for good, after which Add returns false and Rounded returns an empty string.
 */
#include "text/decimal.h"

#include <algorithm>

namespace quillovar {
namespace {

using Int128 = DecimalSum::Int128;

// Only these four bytes are trimmed; any other control byte around a numeral makes it invalid.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

constexpr Int128 PowerOfTen(int exponent) {
  Int128 power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

// Numerals and sums stay below 10^20 in magnitude, so that a sum in units of
// 10^-18 and its rounding keep well inside the 128-bit range (about 1.7e38).
constexpr Int128 kIntegerLimit = PowerOfTen(20);
// 10^20 * 10^18 = 10^38, which still fits below the 128-bit maximum of about 1.7e38.
constexpr Int128 kScaledLimit =
    kIntegerLimit * PowerOfTen(DecimalSum::kMaxDecimals);

// The magnitude of digits[.digits] in units of 10^-kMaxDecimals, or -1.
Int128 ParseMagnitude(std::string_view text) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos
                                        ? std::string_view()
                                        : text.substr(point + 1);
  // This rejects an empty text and a lone "."; "5." and ".5" pass because one side still has
  // digits.
  if (whole.empty() && fraction.empty()) return -1;
  // Rejecting a 19th decimal place first keeps the fraction below 10^18, so its loop cannot
  // overflow.
  if (fraction.size() > static_cast<size_t>(DecimalSum::kMaxDecimals)) {
    return -1;
  }
  Int128 value = 0;
  for (const char c : whole) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    // Checking after every digit stops an endless digit string long before Int128 could overflow;
    // leading zeros cost nothing.
    if (value >= kIntegerLimit) return -1;
  }
  Int128 decimals = 0;
  for (const char c : fraction) {
    // A second "." or a sign left after the first one ends up here and is rejected.
    if (c < '0' || c > '9') return -1;
    decimals = decimals * 10 + (c - '0');
  }
  const int missing =
      DecimalSum::kMaxDecimals - static_cast<int>(fraction.size());
  // For example, "2.5" has whole 2, fraction 5 and 17 missing places: 2*10^18 + 5*10^17.
  return value * PowerOfTen(DecimalSum::kMaxDecimals) +
         decimals * PowerOfTen(missing);
}

}  // namespace

bool DecimalSum::Add(std::string_view numeral) {
  if (!valid_) return false;
  std::string_view text = Trim(numeral);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const Int128 magnitude = ParseMagnitude(text);
  if (magnitude < 0) {
    valid_ = false;
    return false;
  }
  // The sign is applied only here, after parsing, so "-0" adds nothing.
  if (__builtin_add_overflow(scaled_, negative ? -magnitude : magnitude,
                             &scaled_) ||
      scaled_ >= kScaledLimit || scaled_ <= -kScaledLimit) {
    valid_ = false;
    return false;
  }
  return true;
}

std::string DecimalSum::Rounded(int decimals) const {
  if (!valid_) return std::string();
  // A decimals value outside 0..18 is clamped rather than refused.
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  const Int128 unit = PowerOfTen(kMaxDecimals - decimals);
  const bool negative = scaled_ < 0;
  // A sum stays below kScaledLimit, so neither the negation nor the half
  // unit added can overflow.
  Int128 magnitude = negative ? -scaled_ : scaled_;
  // The rounding is done on the magnitude and the sign is put back afterwards, which gives half
  // away from zero. For -0.005 at 2 places: unit 10^16, (5*10^15 + 5*10^15) / 10^16 = 1, giving
  // "-0.01". At 18 places the unit is 1 and unit/2 is 0, so nothing is rounded.
  magnitude = (magnitude + unit / 2) / unit;
  std::string digits;
  // A do-while loop, so a zero magnitude still yields the digit "0".
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  while (digits.size() <= static_cast<size_t>(decimals)) digits.push_back('0');
  std::reverse(digits.begin(), digits.end());
  if (decimals > 0) digits.insert(digits.size() - decimals, 1, '.');
  // A negative total that rounds to zero, such as -0.001 at 2 places, is written without a sign.
  const bool zero = digits.find_first_not_of("0.") == std::string::npos;
  return (negative && !zero ? "-" : "") + digits;
}

}  // namespace quillovar
