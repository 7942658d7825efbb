// Colour is never the only clue: every pair of clues that differ by colour
// (the four doors, the four wall buttons, the four signs on the dial card)
// can still be told apart by someone who does not see that colour: either
// their marks differ in shape, or their colours, as seen through each
// simulation, differ in lightness by a contrast of 3:1 or more, the least
// WCAG asks of parts of a control that must be told apart (1.4.11).
//
// The simulations are those of Machado, Oliveira and Fernandes, "A
// Physiologically-based Model for Simulation of Color Vision Deficiency"
// (IEEE TVCG 15(6), 2009), at severity 1.0, applied to linear RGB; and the
// achromatic case, the relative luminance alone. tools/views.py
// --colour-blind renders every view through the same matrices.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

struct Vision {
  const char* name;
  Matrix m;
  bool achromatic;
};

const Vision kVisions[] = {
    {"protanopia", {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}, false},
    {"deuteranopia", {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}, false},
    {"tritanopia", {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}, false},
    {"achromatic", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, true},
};

double Linear(std::uint8_t v) {
  const double x = v / 255.0;
  return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

// The relative luminance of a colour as the vision sees it.
double SeenLuminance(const engine::Color& c, const Vision& v) {
  const double rgb[3] = {Linear(c.r), Linear(c.g), Linear(c.b)};
  double out[3];
  for (int i = 0; i < 3; ++i)
    out[i] = std::clamp(v.m[i][0] * rgb[0] + v.m[i][1] * rgb[1] + v.m[i][2] * rgb[2], 0.0, 1.0);
  return 0.2126 * out[0] + 0.7152 * out[1] + 0.0722 * out[2];
}

double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

constexpr double kLightnessApart = 3.0;

// What a mark looks like, whatever its colour: its drawables' shapes, sizes
// and points, in drawing order.
std::string ShapeOf(const engine::Node& n) {
  std::ostringstream s;
  const engine::Drawable& d = n.drawable;
  if (d.shape != engine::Shape::None && d.shape != engine::Shape::Text) {
    s << static_cast<int>(d.shape) << ":" << std::lround(n.size.x) << "x" << std::lround(n.size.y);
    for (const engine::Vec2& p : n.extra->points) s << " " << std::lround(p.x) << "," << std::lround(p.y);
    s << ";";
  }
  for (const auto& c : n.children) s << ShapeOf(*c);
  return s.str();
}

const engine::Node* ChildNamed(const engine::Node& n, const std::string& name) {
  for (const auto& c : n.children)
    if (c->name == name) return c.get();
  return nullptr;
}

struct Clue {
  std::string name;
  engine::Color colour;
  std::string shape;
};

// Each pair of the clues, in every vision: its failure, or nothing.
std::vector<std::string> Confusable(const std::vector<Clue>& clues) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < clues.size(); ++i)
    for (std::size_t j = i + 1; j < clues.size(); ++j) {
      if (clues[i].shape != clues[j].shape) continue;
      for (const Vision& v : kVisions) {
        const double c = Contrast(SeenLuminance(clues[i].colour, v), SeenLuminance(clues[j].colour, v));
        if (c < kLightnessApart)
          out.push_back(clues[i].name + " and " + clues[j].name + " have the same mark and, in " + v.name +
                        ", a lightness contrast of only " + std::to_string(c));
      }
    }
  return out;
}

TEST(ColourClues, SameMarksOfCloseLightnessAreFound) {
  const std::string mark = "2:100x100;";
  // Red and green of one lightness: one to the eye of most, the same to a protanope.
  EXPECT_FALSE(Confusable({{"red", {0xc0, 0x39, 0x2b, 255}, mark}, {"green", {0x2f, 0x7a, 0x26, 255}, mark}}).empty());
  EXPECT_TRUE(Confusable({{"red", {0xc0, 0x39, 0x2b, 255}, mark}, {"green", {0x2f, 0x7a, 0x26, 255}, "1:90x90;"}}).empty());
  // Black and white stay apart in every vision.
  EXPECT_TRUE(Confusable({{"black", {0, 0, 0, 255}, mark}, {"white", {255, 255, 255, 255}, mark}}).empty());
}

const char* const kColours[] = {"red", "blue", "yellow", "green"};

TEST(ColourClues, EveryColouredClueStaysDistinctInEverySimulation) {
  testing_support::TestGame game;
  game.LoadShipped("Maine01");
  engine::Scene& s = *game.engine->scene();
  // The first door of each colour (every view of it is drawn from the same
  // lines) and its sign; the wall buttons, told by their rims and signs.
  std::map<std::string, Clue> doors;
  s.ForEach([&](engine::Node& n) {
    const engine::Node* sym = ChildNamed(n, "sym");
    if (n.name != "door" || !sym) return;
    for (const char* c : kColours)
      if (n.Path().find(std::string("/") + c) != std::string::npos && !doors.count(c))
        doors[c] = {n.Path(), n.drawable.fill, ShapeOf(*sym)};
  });
  std::vector<Clue> doorClues, buttons, signs;
  for (const char* c : kColours) {
    ASSERT_TRUE(doors.count(c)) << "the " << c << " door";
    doorClues.push_back(doors[c]);
    engine::Node& b = game.Node(std::string("/hub/controls/walls/") + c);
    const engine::Node* sym = ChildNamed(b, "sym");
    ASSERT_NE(sym, nullptr) << b.Path();
    buttons.push_back({b.Path(), b.drawable.stroke, ShapeOf(*sym)});
  }
  for (const char* side : {"n", "e", "s", "w"}) {
    engine::Node& icon = game.Node(std::string("/hub/walls/sides/red_done/look/card/art/rose/") + side + "/icon");
    signs.push_back({icon.Path(), icon.drawable.fill, ShapeOf(icon)});
  }
  for (const auto* group : {&doorClues, &buttons, &signs})
    for (const std::string& failure : Confusable(*group)) ADD_FAILURE() << failure;
}

}  // namespace
