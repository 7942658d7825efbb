// Numbers as text: the shortest form the log lines, recordings and loader
// messages print, and strict reading of numbers from scripts, settings and
// scenes.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/Numbers.h"

namespace {

struct Shown {
  float value;
  const char* shortest;
  const char* fixed;
};

TEST(Numbers, FloatsAsTheGamePrintsThem) {
  const std::vector<Shown> rows = {
      // Ripple positions in the log and the pond tests, pointer coordinates.
      {-200, "-200", "-200"},
      {-360, "-360", "-360"},
      {640, "640", "640"},
      {100, "100", "100"},
      {139.5f, "139.5", "139.5"},
      {-155, "-155", "-155"},
      {677.5f, "677.5", "677.5"},
      // The loader's bounds.
      {100000, "1e+05", "100000"},
      {-1000, "-1000", "-1000"},
      {0, "0", "0"},
      {-0.0f, "-0", "-0"},
      // Whole numbers: an exponent only where it is shorter.
      {12, "12", "12"},
      {1e10f, "1e+10", "10000000000"},
      {16777216, "16777216", "16777216"},
      {1073741824, "1073741824", "1073741824"},
      {1e20f, "1e+20", "100000002004087734272"},
      // Fractions and negatives.
      {-3.5f, "-3.5", "-3.5"},
      {0.1f, "0.1", "0.1"},
      {0.1f + 0.2f, "0.3", "0.3"},
      {1.0f / 3, "0.33333334", "0.33333334"},
      {0.0001f, "1e-04", "0.0001"},
      {1e-5f, "1e-05", "0.00001"},
      // Tiny and huge.
      {1e-45f, "1e-45", "0.000000000000000000000000000000000000000000001"},
      {std::numeric_limits<float>::min(), "1.1754944e-38", "0.000000000000000000000000000000000000011754944"},
      {std::numeric_limits<float>::max(), "3.4028235e+38", "340282346638528859811704183484516925440"},
      // A power of two whose nearest eight digits read back as its neighbour.
      {std::ldexp(1.0f, -96), "1.2621775e-29", "0.000000000000000000000000000012621775"},
  };
  for (const Shown& r : rows) {
    EXPECT_EQ(Numbers::Shortest(r.value), r.shortest) << r.shortest;
    EXPECT_EQ(Numbers::ShortestFixed(r.value), r.fixed) << r.shortest;
  }
}

TEST(Numbers, Doubles) {
  EXPECT_EQ(Numbers::Shortest(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(Numbers::Shortest(0.3), "0.3");
  EXPECT_EQ(Numbers::Shortest(-2.5), "-2.5");
  EXPECT_EQ(Numbers::Shortest(1e100), "1e+100");
  EXPECT_EQ(Numbers::Shortest(5e-324), "5e-324");
  EXPECT_EQ(Numbers::Shortest(std::numeric_limits<double>::max()), "1.7976931348623157e+308");
  EXPECT_EQ(Numbers::Shortest(std::ldexp(1.0, -1017)), "7.120236347223045e-307");
  EXPECT_EQ(Numbers::ShortestFixed(1e21), "1000000000000000000000");
  EXPECT_EQ(Numbers::ShortestFixed(0.001), "0.001");
}

TEST(Numbers, NotFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(Numbers::Shortest(inf), "inf");
  EXPECT_EQ(Numbers::Shortest(-inf), "-inf");
  EXPECT_EQ(Numbers::ShortestFixed(std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(Numbers, ReadWholeFiniteNumbers) {
  struct Row {
    const char* text;
    std::optional<double> value;  // as a double and, where it fits, as a float
  };
  const std::vector<Row> rows = {
      {"12", 12},       {"-3.5", -3.5},  {"139.5", 139.5}, {"1.", 1},      {".5", 0.5},
      {"-.5", -0.5},    {"00012", 12},   {"0", 0},         {"1e10", 1e10}, {"1E-3", 1e-3},
      {"2.5e+2", 250},  {"0.1", 0.1},    {"", {}},         {"-", {}},      {".", {}},
      {"+1", {}},       {" 1", {}},      {"1 ", {}},       {"1e", {}},     {"1e+", {}},
      {"e5", {}},       {"0x10", {}},    {"inf", {}},      {"-inf", {}},   {"nan", {}},
      {"1.2.3", {}},    {"1,5", {}},     {"1e5x", {}},     {"1e400", {}},  {"1e-400", {}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Numbers::ParseDouble(r.text), r.value) << "'" << r.text << "'";
    std::optional<float> f;
    if (r.value) f = static_cast<float>(*r.value);
    EXPECT_EQ(Numbers::ParseFloat(r.text), f) << "'" << r.text << "'";
  }
}

TEST(Numbers, FloatsReadAsFloatsNotThroughDoubles) {
  // Rounded once, to the nearest float: through a double it would land on 1.
  EXPECT_EQ(Numbers::ParseFloat("1.00000005960464477539062500001"), std::nextafter(1.0f, 2.0f));
  EXPECT_EQ(Numbers::ParseFloat("1e-45"), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(Numbers::ParseFloat("3.4028235e38"), std::numeric_limits<float>::max());
  // Beyond a float's range, though a double would hold it.
  EXPECT_EQ(Numbers::ParseFloat("1e39"), std::nullopt);
  EXPECT_EQ(Numbers::ParseFloat("1e-50"), std::nullopt);
  EXPECT_EQ(Numbers::ParseDouble("1e39"), 1e39);
}

TEST(Numbers, ShortTextsReadAsTheSameWithManyDigits) {
  // Short texts take a quicker way than those with more digits than fit a
  // 64-bit integer; both must land on the same value.
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::string text = (i % 3 ? "" : "-") + std::to_string(random() % 100000);
    if (i % 2) text += "." + std::to_string(random() % 1000000);
    if (i % 5 == 0) text += "e" + std::to_string(static_cast<int>(random() % 41) - 20);
    const std::size_t e = text.find('e');
    std::string longer = text;
    longer.insert(e == std::string::npos ? longer.size() : e, std::string(i % 2 ? "" : ".") + "00000000000000000000");
    ASSERT_EQ(Numbers::ParseFloat(text), Numbers::ParseFloat(longer)) << text;
    ASSERT_EQ(Numbers::ParseDouble(text), Numbers::ParseDouble(longer)) << text;
  }
}

// Every power of two with its neighbours, and random bit patterns.
template <class T, class Bits>
std::vector<T> Samples(int count) {
  std::vector<T> out;
  for (int e = std::numeric_limits<T>::min_exponent - std::numeric_limits<T>::digits;
       e < std::numeric_limits<T>::max_exponent; ++e) {
    const T v = std::ldexp(T(1), e);
    for (T s : {v, std::nextafter(v, T(0)), std::nextafter(v, std::numeric_limits<T>::max())})
      out.insert(out.end(), {s, -s});
  }
  std::mt19937_64 random(19);
  while (static_cast<int>(out.size()) < count) {
    const Bits bits = static_cast<Bits>(random());
    T v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) out.push_back(v);
  }
  return out;
}

template <class T>
std::optional<T> Parse(const std::string& t) {
  if constexpr (std::is_same_v<T, float>) return Numbers::ParseFloat(t);
  else return Numbers::ParseDouble(t);
}

template <class T, class Bits>
void ExpectRoundTrips(int count) {
  for (T v : Samples<T, Bits>(count)) {
    EXPECT_EQ(Parse<T>(Numbers::Shortest(v)), v) << Numbers::Shortest(v);
    EXPECT_EQ(Parse<T>(Numbers::ShortestFixed(v)), v) << Numbers::ShortestFixed(v);
  }
}

TEST(Numbers, ShortestReadsBack) {
  ExpectRoundTrips<float, std::uint32_t>(20000);
  ExpectRoundTrips<double, std::uint64_t>(10000);
}

#if defined(__cpp_lib_to_chars)
// Where the standard library has floating-point to_chars, the two agree.
template <class T, class Bits>
void ExpectAsToChars(int count) {
  for (T v : Samples<T, Bits>(count)) {
    char buf[1100];
    auto plain = std::to_chars(buf, buf + sizeof buf, v);
    ASSERT_EQ(Numbers::Shortest(v), std::string(buf, plain.ptr));
    auto fixed = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    ASSERT_EQ(Numbers::ShortestFixed(v), std::string(buf, fixed.ptr));
  }
}

TEST(Numbers, AsTheStandardLibraryPrintsThem) {
  ExpectAsToChars<float, std::uint32_t>(20000);
  ExpectAsToChars<double, std::uint64_t>(10000);
}
#endif

}  // namespace
