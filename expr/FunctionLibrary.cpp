/*
 * Implements the functions an expression can call and enters them in the engine's lookup table.
 * Each row of the built-in list joins a name, a calling kind and a handler; RegisterFunctions
 * turns the rows into entries, taking the arity from the kind. Handlers with a restricted domain
 * check their arguments before computing and throw ExpressionExcept, so the error surfaces at the
 * call, not at registration. Apart from Rand, which keeps its generator between calls, the results
 * depend on the arguments alone.
 */
#include "expr/FunctionLibrary.h"

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <string_view>

#include "expr/ExpressionExcept.h"

namespace {

// The decimal value the functions use, deliberately not the double nearest to pi.
constexpr double kPi = 3.14159265358979;

// Angles are in degrees throughout: the argument is converted to radians here, and the inverse
// functions convert their result back, so asin(1) gives about 90. The hyperbolic functions take
// their argument unconverted.
double Sin(double x) { return std::sin(x * kPi / 180); }
double Asin(double x) { return std::asin(x) * 180 / kPi; }
double Sinh(double x) { return std::sinh(x); }
double Cos(double x) { return std::cos(x * kPi / 180); }
double Acos(double x) { return std::acos(x) * 180 / kPi; }
double Cosh(double x) { return std::cosh(x); }
double Tan(double x) { return std::tan(x * kPi / 180); }
double Tanh(double x) { return std::tanh(x); }
double Atan(double x) { return std::atan(x) * 180 / kPi; }
// The ordinate comes first, and unlike Atan the result stays in radians.
double Atan2(double y, double x) { return std::atan2(y, x); }

// Without the check std::log would return minus infinity for 0 and NaN for a negative number
// instead of raising. A NaN argument passes the comparison and comes back as NaN.
double Ln(double x) {
  if (x <= 0) throw ExpressionExcept(ExprMessage::kLnDomain);
  return std::log(x);
}

// The base is the first argument: log(2, 8) is ln 8 / ln 2, about 3.
double Log(double base, double x) {
  if (base <= 0 || x <= 0) throw ExpressionExcept(ExprMessage::kLogDomain);
  return std::log(x) / std::log(base);
}

double Log10(double x) {
  if (x <= 0) throw ExpressionExcept(ExprMessage::kLog10Domain);
  return std::log10(x);
}

double Exp(double x) { return std::exp(x); }

double Sqrt(double x) {
  if (x < 0) throw ExpressionExcept(ExprMessage::kSqrtDomain);
  return std::sqrt(x);
}

double Power(double x, double y) { return std::pow(x, y); }
double Pi() { return kPi; }
double Degrees(double x) { return x / kPi * 180; }
double Radians(double x) { return x / 180 * kPi; }
// Rounds to the nearest integer with halves going up, also below zero: 2.5 gives 3 and -2.5 gives
// -2.
std::int32_t Int(double x) { return SaturateToInt(std::floor(x + 0.5)); }
double Floor(double x) { return std::floor(x); }
double Ceiling(double x) { return std::ceil(x); }
std::int32_t Sign(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }
// The result takes the sign of `x`, so mod(-7, 3) is -1, not 2.
double Mod(double x, double y) { return std::fmod(x, y); }

double Fact(double x) {
  if (x < 0) throw ExpressionExcept(ExprMessage::kFactDomain);
  // NaN gets past the check above, and the loop would not run for it, leaving the product at 1.
  if (std::isnan(x)) return x;
  // A fraction is dropped, so 4.7 gives 4! = 24; 0 and 1 skip the loop and give 1.
  const double n = std::trunc(x);
  double product = 1;
  // Stopping at infinity bounds the loop to about 170 steps whatever n is.
  for (double i = 2; i <= n && !std::isinf(product); ++i) product *= i;
  return product;
}

// Seeded once, so that calls within one clock tick still differ.
double Rand() {
  static std::mt19937 generator(static_cast<std::mt19937::result_type>(
      std::chrono::system_clock::now().time_since_epoch().count()));
  // Both ends are included, so the quotient below can be exactly 0 and exactly 1.
  static std::uniform_int_distribution<int> draw(0, 32767);
  return draw(generator) / 32767.0;
}

double Abs(double x) { return std::fabs(x); }

std::string Left(const std::string& s, std::int32_t n) {
  if (n <= 0) throw ExpressionExcept(ExprMessage::kLeftCount);
  // A count beyond the end returns the whole text, since substr stops there.
  return s.substr(0, static_cast<std::size_t>(n));
}

std::string Right(const std::string& s, std::int32_t n) {
  if (n <= 0) throw ExpressionExcept(ExprMessage::kRightCount);
  // Limited to the length, because the unsigned subtraction below would wrap otherwise: "abc" with
  // 5 takes 3 and starts at 0.
  const std::size_t count = std::min(s.size(), static_cast<std::size_t>(n));
  return s.substr(s.size() - count);
}

// `start` counts bytes from 0, so mid("abcdef", 2, 3) is "cde"; a negative one is treated as 0.
std::string Mid(const std::string& s, std::int32_t start, std::int32_t count) {
  if (count <= 0) throw ExpressionExcept(ExprMessage::kMidCount);
  const std::size_t from = start < 0 ? 0 : static_cast<std::size_t>(start);
  // A start past the end gives an empty text here, where substr would throw std::out_of_range.
  if (from >= s.size()) return {};
  return s.substr(from, static_cast<std::size_t>(count));
}

std::int32_t Len(const std::string& s) {
  return s.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
             ? std::numeric_limits<std::int32_t>::max()
             : static_cast<std::int32_t>(s.size());
}

std::string Substitute(const std::string& s, const std::string& old, const std::string& with) {
  // An empty pattern matches everywhere without moving `at` forward, so the loop below would never
  // end.
  if (old.empty()) return s;
  std::string result;
  std::size_t at = 0;
  // Matches are taken left to right without overlap, and inserted text is not searched again:
  // replacing "aa" by "b" in "aaa" gives "ba".
  for (std::size_t found; (found = s.find(old, at)) != std::string::npos; at = found + old.size()) {
    result.append(s, at, found - at).append(with);
  }
  return result.append(s, at);
}

// Mass per metre (kg/m) of a reinforcing bar by its diameter in millimetres.
struct BarMass {
  std::int32_t diameter;
  double kgPerMetre;
};
constexpr std::array<BarMass, 15> kBarMasses = {{
    {6, 0.222},
    {8, 0.395},
    {10, 0.617},
    {12, 0.888},
    {14, 1.21},
    {16, 1.58},
    {18, 2.0},
    {20, 2.47},
    {22, 2.98},
    {25, 3.85},
    {28, 4.83},
    {32, 6.31},
    {36, 7.99},
    {40, 9.87},
    {50, 15.42},
}};

// Only diameters listed in the table have a mass; any other gives 0 rather than an error or the
// nearest bar.
double Kg(double d) {
  const std::int32_t diameter = SaturateToInt(d + 0.5);
  for (const BarMass& bar : kBarMasses) {
    if (bar.diameter == diameter) return bar.kgPerMetre;
  }
  return 0;
}

// `kind` must describe the same signature as the handler member that is filled in, since the arity
// is derived from it.
struct Builtin {
  std::string_view name;
  CallKind kind;
  FunctionHandler handler;
};

// Registration order; the names are the lower-case ones the lookup expects.
const std::array<Builtin, 33> kBuiltins = {{
    {"sin", kRealOfReal, {.realOfReal = Sin}},
    {"asin", kRealOfReal, {.realOfReal = Asin}},
    {"sinh", kRealOfReal, {.realOfReal = Sinh}},
    {"cos", kRealOfReal, {.realOfReal = Cos}},
    {"acos", kRealOfReal, {.realOfReal = Acos}},
    {"cosh", kRealOfReal, {.realOfReal = Cosh}},
    {"tan", kRealOfReal, {.realOfReal = Tan}},
    {"tanh", kRealOfReal, {.realOfReal = Tanh}},
    {"atan", kRealOfReal, {.realOfReal = Atan}},
    {"atan2", kRealOfTwoReals, {.realOfTwoReals = Atan2}},
    {"ln", kRealOfReal, {.realOfReal = Ln}},
    {"log", kRealOfTwoReals, {.realOfTwoReals = Log}},
    {"log10", kRealOfReal, {.realOfReal = Log10}},
    {"exp", kRealOfReal, {.realOfReal = Exp}},
    {"sqrt", kRealOfReal, {.realOfReal = Sqrt}},
    {"power", kRealOfTwoReals, {.realOfTwoReals = Power}},
    {"pi", kRealOfNothing, {.realOfNothing = Pi}},
    {"degrees", kRealOfReal, {.realOfReal = Degrees}},
    {"radians", kRealOfReal, {.realOfReal = Radians}},
    {"int", kIntegerOfReal, {.integerOfReal = Int}},
    {"floor", kRealOfReal, {.realOfReal = Floor}},
    {"ceiling", kRealOfReal, {.realOfReal = Ceiling}},
    {"sign", kIntegerOfReal, {.integerOfReal = Sign}},
    {"mod", kRealOfTwoReals, {.realOfTwoReals = Mod}},
    {"fact", kRealOfReal, {.realOfReal = Fact}},
    {"rand", kRealOfNothing, {.realOfNothing = Rand}},
    {"abs", kRealOfReal, {.realOfReal = Abs}},
    {"left", kTextOfTextAndInteger, {.textOfTextAndInteger = Left}},
    {"right", kTextOfTextAndInteger, {.textOfTextAndInteger = Right}},
    {"mid", kTextOfTextAndTwoIntegers, {.textOfTextAndTwoIntegers = Mid}},
    {"len", kIntegerOfText, {.integerOfText = Len}},
    {"substitute", kTextOfThreeTexts, {.textOfThreeTexts = Substitute}},
    {"kg", kRealOfReal, {.realOfReal = Kg}},
}};

// Indexed by CallKind.
constexpr std::array<std::int32_t, 12> kArities = {0, 0, 0, 1, 2, 2, 2, 1, 2, 3, 1, 3};

}  // namespace

std::int32_t ArityOf(CallKind kind) { return kArities[static_cast<std::size_t>(kind)]; }

void RegisterFunctions(FunctionTable& table) {
  for (const Builtin& builtin : kBuiltins) {
    FunctionEntry entry;
    entry.arity = ArityOf(builtin.kind);
    entry.callKind = builtin.kind;
    entry.handler = builtin.handler;
    // emplace keeps an entry already stored under the name, so a repeated call changes nothing.
    table.emplace(builtin.name, entry);
  }
}
