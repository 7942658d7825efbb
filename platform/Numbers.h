#pragma once
// Numbers as text, the same on every C++ library: the shortest text that
// reads back as the same value, and strict reading of a whole text.

#include <optional>
#include <string>
#include <string_view>

namespace Numbers {

// The fewest characters that read back exactly: plain digits or an
// exponent, whichever is shorter, plain on a tie ("12", "-3.5", "1e+10").
std::string Shortest(float v);
std::string Shortest(double v);
// The same without an exponent ("10000000000", "0.0001").
std::string ShortestFixed(float v);
std::string ShortestFixed(double v);

// A whole text as a finite number: an optional '-', digits with an optional
// point, an optional exponent. No sign '+', no spaces, no inf or nan; a
// value too large for the type, or too small to be anything but zero, is
// nullopt as well.
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);

}  // namespace Numbers
