#include "expr/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "common/TextHelpers.h"
#include "expr/ExpressionExcept.h"

namespace {

constexpr int kMaxOrder = 307;       // of an exponent read and of a number written
constexpr int kLastFixedOrder = 13;  // decimal orders above it are written with "e"
constexpr int kMaxDecimals = 12;     // in fixed notation
constexpr int kMaxFixedDigits = 15;  // significant digits in fixed notation
constexpr int kExponentDigits = 13;  // significant digits in exponent form

[[noreturn]] void ThrowNumberError() { throw ExpressionExcept(ExprMessage::kNumberError); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 10^n for n >= 0: the result takes the base for each set bit from the lowest, and the
// base is squared at every step. Fixing this order keeps every written digit the same
// whichever compiler or library builds it.
double PowerOfTen(int n) {
  double result = 1.0;
  double base = 10.0;
  for (; n > 0; n >>= 1) {
    if (n & 1) result *= base;
    base *= base;
  }
  return result;
}

// The exponent after "e": an optional sign, then digits. Without any digit the literal
// is refused like any other bad exponent, so "1e+" is not silently 1.
int ReadExponent(std::string_view text) {
  bool negative = false;
  bool anyDigit = false;
  int k = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c == '-' || c == '+') && i == 0) {
      negative = c == '-';
    } else if (IsDigit(c)) {
      anyDigit = true;
      // Stop growing once out of range so that a long run of digits cannot overflow.
      if (k <= kMaxOrder) k = k * 10 + (c - '0');
    } else {
      ThrowNumberError();
    }
  }
  if (!anyDigit || k > kMaxOrder) ThrowNumberError();
  return negative ? -k : k;
}

// Digit by digit in double arithmetic, on purpose not a correctly rounded conversion:
// the value of a text must not depend on which conversion the library offers.
class DigitReader {
 public:
  void TakeDigit(unsigned d) {
    if (m_inWhole) {
      if (m_whole <= kLastExactWhole) {
        m_whole = m_whole * 10 + d;
        m_any = true;
        return;
      }
      LeaveWhole();
    }
    if (m_q == 0.0) {
      m_m = m_m * 10.0 + d;
    } else {
      m_m = m_m + d / m_q;
      m_q = m_q * 10.0;
    }
    m_any = true;
  }
  // False, taking nothing, for a second ".".
  bool TakePoint() {
    if (m_q != 0.0) return false;
    LeaveWhole();
    m_q = 10.0;
    m_any = true;
    return true;
  }
  // False, taking nothing, for a sign after the first byte.
  bool TakeSign(char c) {
    if (m_any) return false;
    m_negative = c == '-';
    m_any = true;
    return true;
  }
  enum Taken { kTaken, kNoNumberByte, kRefused };
  Taken Take(char c) {
    const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
    if (d <= 9) {
      TakeDigit(d);
      return kTaken;
    }
    if (c == '.') return TakePoint() ? kTaken : kRefused;
    if (c == '+' || c == '-') return TakeSign(c) ? kTaken : kRefused;
    return kNoNumberByte;
  }
  bool Empty() const { return !m_any; }
  double Value() const {
    const double m = m_inWhole ? static_cast<double>(m_whole) : m_m;
    return m_negative ? -m : m;
  }

 private:
  // Up to here m * 10 + d is exact in doubles, so the whole part is gathered as an
  // integer, with the same result and without a chain of floating-point steps.
  static constexpr std::uint64_t kLastExactWhole = ((std::uint64_t{1} << 53) - 9) / 10;

  void LeaveWhole() {
    if (!m_inWhole) return;
    m_m = static_cast<double>(m_whole);
    m_inWhole = false;
  }

  std::uint64_t m_whole = 0;
  bool m_inWhole = true;
  bool m_any = false;
  bool m_negative = false;
  double m_m = 0.0;
  double m_q = 0.0;  // fraction divisor; 0 while the integer part is read
};

double ReadDigits(std::string_view text, bool withExponent) {
  DigitReader reader;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    const DigitReader::Taken taken = reader.Take(c);
    if (taken == DigitReader::kTaken) continue;
    if (taken == DigitReader::kNoNumberByte && withExponent && (c == 'e' || c == 'E')) break;
    ThrowNumberError();
  }
  if (i == text.size()) return reader.Value();
  return std::pow(10.0, ReadExponent(text.substr(i + 1))) * reader.Value();
}

// The decimal digits of a whole number >= 0, most significant first; "0" for zero.
std::string WholeDigits(double whole) {
  std::string digits;
  for (; whole > 1e-13; whole = std::floor(whole / 10.0)) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(std::fmod(whole, 10.0))));
  }
  if (digits.empty()) return "0";
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// a >= 0 in fixed notation: whole digits, then as many decimals as keep the text at
// fifteen significant digits (twelve at most), rounded by a nudge of half the last
// decimal and truncated.
std::string FixedText(double a) {
  double whole = std::floor(a);
  std::string text = WholeDigits(whole);
  const int decimals = std::min(kMaxDecimals, kMaxFixedDigits - static_cast<int>(text.size()));
  double fraction = a - whole + 5.0 / PowerOfTen(decimals + 1);
  // Just below a whole number the nudge carries the fraction over 1; that carry belongs
  // to the whole part, or the first decimal would be "ten".
  if (fraction >= 1.0) {
    whole += 1.0;
    fraction -= 1.0;
    text = WholeDigits(whole);
  }
  std::string decimalsText;
  for (int n = 0; n < decimals; ++n) {
    fraction *= 10.0;
    const double digit = std::trunc(fraction);
    decimalsText.push_back(static_cast<char>('0' + static_cast<int>(digit)));
    fraction -= digit;
  }
  decimalsText.erase(decimalsText.find_last_not_of('0') + 1);
  if (!decimalsText.empty()) text += '.' + decimalsText;
  return text;
}

// |x| in exponent form, scaled by its decimal order k: the mantissa lies below 1 for
// small values because k is the whole part of |log10|, so 1.5e-20 is "0.15e-19".
std::string ExponentText(double x, double order, int k) {
  double s = order >= 0.0 ? std::fabs(x * (1.0 / PowerOfTen(k))) : std::fabs(x * PowerOfTen(k));
  std::string text;
  for (int n = 0; n < kExponentDigits; ++n) {
    const double t = std::trunc(s);
    text.push_back(static_cast<char>('0' + static_cast<int>(std::fmod(t, 10.0))));
    if (n == 0) text.push_back('.');
    s = (s - t) * 10.0;
  }
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  text += 'e';
  if (order < 0.0) text += '-';
  text += std::to_string(k);
  return text;
}

// Just past the last "=" or ":" that is not the final byte, or 0 when there is none.
std::size_t NumberStart(std::string_view text) {
  for (std::size_t i = text.size() > 1 ? text.size() - 1 : 0; i-- > 0;) {
    if (text[i] == '=' || text[i] == ':') return i + 1;
  }
  return 0;
}

}  // namespace

// One pass, starting over after each separator. A byte the number refuses counts only
// when no separator follows it; otherwise reading resumes after the last one.
double ReadNumber(std::string_view text) {
  DigitReader reader;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      if (const std::size_t code = ControlCodeLength(text, i)) {
        i += code - 1;
        continue;
      }
    }
    if (reader.Take(c) != DigitReader::kRefused) {
      if ((c == '=' || c == ':') && i + 1 < text.size()) reader = DigitReader();
      continue;
    }
    const std::size_t start = NumberStart(text);
    if (start <= i) ThrowNumberError();
    reader = DigitReader();
    i = start - 1;
  }
  if (reader.Empty()) ThrowNumberError();
  return reader.Value();
}

double ReadNumber(const std::string& text) { return ReadNumber(std::string_view(text)); }

double ReadLiteral(std::string_view text) { return ReadDigits(text, true); }

double ReadLiteral(const std::string& text) { return ReadDigits(text, true); }

std::string FormatNumber(double x) {
  if (std::isnan(x)) ThrowNumberError();
  if (x == 0.0) return "0";
  const double a = std::fabs(x);
  const double order = std::log10(a);
  const double k = std::trunc(std::fabs(order));
  if (std::isinf(a) || k > kMaxOrder) ThrowNumberError();
  std::string text =
      k <= kLastFixedOrder ? FixedText(a) : ExponentText(x, order, static_cast<int>(k));
  if (x < 0.0 && text != "0") text.insert(0, 1, '-');
  return text;
}
