#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

// The C library prints and reads decimals exactly rounded; the shortest form
// is found by asking it for one significant digit more at a time. Nothing in
// the game changes the C locale, so the decimal point is always '.'.

namespace Numbers {

namespace {

template <class T>
T Read(const char* text, char** end) {
  if constexpr (std::is_same_v<T, float>) return std::strtof(text, end);
  else return std::strtod(text, end);
}

// |v| = digits * 10^(exponent - count + 1): `count` digits, one of them
// before the point in scientific form, no trailing zeros.
struct Decimal {
  bool negative = false;
  std::uint64_t digits = 0;
  int count = 0;
  int exponent = 0;
};

std::uint64_t Pow10(int n) {
  std::uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

template <class T>
bool ReadsBack(std::uint64_t digits, int count, int exponent, T v) {
  char text[48];
  std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(digits), exponent - count + 1);
  return Read<T>(text, nullptr) == v;
}

template <class T>
Decimal ShortestDigits(T v) {
  Decimal d;
  d.negative = std::signbit(v);
  v = std::fabs(v);
  if (v == 0) {
    d.count = 1;
    return d;
  }
  for (int count = 1;; ++count) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*e", count - 1, static_cast<double>(v));
    std::uint64_t digits = 0;
    const char* c = text;
    for (; *c != 'e'; ++c)
      if (*c != '.') digits = digits * 10 + static_cast<std::uint64_t>(*c - '0');
    int exponent = std::atoi(c + 1);
    if (!ReadsBack(digits, count, exponent, v)) {
      // The nearest `count` digits may just miss where the gap to the next
      // value below is half the gap above (at a power of two); the digits on
      // the other side of v can still read back. At max_digits10 the nearest
      // always do.
      if (count == std::numeric_limits<T>::max_digits10) break;
      if (Read<double>(text, nullptr) < static_cast<double>(v)) {
        if (++digits == Pow10(count)) digits /= 10, ++exponent;
      } else {
        if (--digits < Pow10(count - 1)) digits = Pow10(count) - 1, --exponent;
      }
      if (!ReadsBack(digits, count, exponent, v)) continue;
    }
    while (digits % 10 == 0) digits /= 10, --count;
    d.digits = digits;
    d.count = count;
    d.exponent = exponent;
    return d;
  }
  return d;  // unreachable: max_digits10 digits always read back
}

std::string Sign(const Decimal& d) { return d.negative ? "-" : ""; }

template <class T>
std::optional<std::string> NotFinite(T v) {
  if (std::isfinite(v)) return std::nullopt;
  return std::string(std::signbit(v) ? "-" : "") + (std::isnan(v) ? "nan" : "inf");
}

template <class T>
std::string Fixed(T v, const Decimal& d) {
  // Large values are whole numbers, and every text of theirs without an
  // exponent is as long as any other: the nearest, the exact value, wins.
  if (std::fabs(v) >= std::ldexp(T(1), std::numeric_limits<T>::digits - 1)) {
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(v));
    return text;
  }
  const std::string digits = std::to_string(d.digits);
  const int n = d.count, x = d.exponent;
  if (x < 0) return Sign(d) + "0." + std::string(static_cast<std::size_t>(-x - 1), '0') + digits;
  if (n <= x + 1) return Sign(d) + digits + std::string(static_cast<std::size_t>(x + 1 - n), '0');
  return Sign(d) + digits.substr(0, static_cast<std::size_t>(x + 1)) + "." + digits.substr(static_cast<std::size_t>(x + 1));
}

std::string Scientific(const Decimal& d) {
  const std::string digits = std::to_string(d.digits);
  std::string s = Sign(d) + digits.substr(0, 1);
  if (d.count > 1) s += "." + digits.substr(1);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "e%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
  return s + exponent;
}

template <class T>
std::string ShortestOf(T v) {
  if (auto text = NotFinite(v)) return *text;
  const Decimal d = ShortestDigits(v);
  std::string fixed = Fixed(v, d), scientific = Scientific(d);
  return scientific.size() < fixed.size() ? scientific : fixed;
}

template <class T>
std::string ShortestFixedOf(T v) {
  if (auto text = NotFinite(v)) return *text;
  return Fixed(v, ShortestDigits(v));
}

// A number's text taken apart: an optional '-', digits with an optional
// point (at least one digit), an optional exponent with its own digits.
struct Scan {
  bool negative = false;
  bool nonzero = false;          // a digit other than 0 in the digits
  std::uint64_t significand = 0;  // the digits without the point, while they fit
  int significant = 0;           // digits from the first nonzero one on
  int exponent = 0;              // of the last digit; clamped, exact while small
};

std::optional<Scan> Take(std::string_view t) {
  Scan s;
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') s.negative = true, ++i;
  std::size_t digits = 0;
  int after = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      s.nonzero = s.nonzero || c != '0';
      if (s.nonzero && ++s.significant <= 19) s.significand = s.significand * 10 + static_cast<std::uint64_t>(c - '0');
      if (point) ++after;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  int exponent = 0;
  if (i < t.size()) {
    if (t[i] != 'e' && t[i] != 'E') return std::nullopt;
    bool minus = false;
    if (++i < t.size() && (t[i] == '+' || t[i] == '-')) minus = t[i++] == '-';
    if (i == t.size()) return std::nullopt;
    for (; i < t.size(); ++i) {
      if (t[i] < '0' || t[i] > '9') return std::nullopt;
      exponent = std::min(exponent * 10 + (t[i] - '0'), 100000);
    }
    if (minus) exponent = -exponent;
  }
  s.exponent = exponent - after;
  return s;
}

template <class T>
std::optional<T> Parse(std::string_view text) {
  const std::optional<Scan> s = Take(text);
  if (!s) return std::nullopt;
  // Most numbers are short: where the digits and the power of ten are both
  // exact in T, one multiplication or division rounds once, as the C
  // library would, at a fraction of its cost.
  constexpr std::uint64_t kExact = std::uint64_t{1} << std::numeric_limits<T>::digits;
  constexpr int kPowers = std::is_same_v<T, float> ? 10 : 22;
  if (s->significant <= 19 && s->significand <= kExact && std::abs(s->exponent) <= kPowers) {
    T power = 1;
    for (int k = std::abs(s->exponent); k > 0; --k) power *= 10;
    const T digits = static_cast<T>(s->significand);
    const T v = s->exponent < 0 ? digits / power : digits * power;
    return s->negative ? -v : v;
  }
  const std::string copy(text);
  const T v = Read<T>(copy.c_str(), nullptr);
  if (!std::isfinite(v) || (v == 0 && s->nonzero)) return std::nullopt;
  return v;
}

}  // namespace

std::string Shortest(float v) { return ShortestOf(v); }
std::string Shortest(double v) { return ShortestOf(v); }
std::string ShortestFixed(float v) { return ShortestFixedOf(v); }
std::string ShortestFixed(double v) { return ShortestFixedOf(v); }

std::optional<float> ParseFloat(std::string_view text) { return Parse<float>(text); }
std::optional<double> ParseDouble(std::string_view text) { return Parse<double>(text); }

}  // namespace Numbers
