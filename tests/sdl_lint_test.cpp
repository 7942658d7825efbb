// Every text of the shipped scenes fits its box in the installed font, at
// the canvas's own size (the window scales text and box alike); and in every
// state the walkthrough passes through, no text is drawn over another text,
// over a control it does not belong to, or under the menu icon.

#include <gtest/gtest.h>

#include <SDL2/SDL_ttf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <optional>
#include <span>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/DrawList.h"
#include "platform/sdl/Fonts.h"
#include "platform/sdl/Notices.h"
#include "tests/support/Player.h"
#include "tests/support/Replay.h"
#include "tests/support/TestSupport.h"

namespace {

// The size in pixels a text takes in the installed font, at the canvas's size.
class TextSizes {
 public:
  TextSizes() {
    if (TTF_WasInit() == 0) TTF_Init();
    ok_ = fonts_.Find(&error_);
  }
  const std::string& error() const { return error_; }
  bool ok() const { return ok_; }

  // {width, height} under a text scale, at the size the text is drawn at
  // then; {-1, -1} when the font cannot draw it.
  std::pair<int, int> Of(const engine::Node& n, float scale = 1) {
    const engine::NodeExtra& d = *n.extra;
    if (scale == 1) return At(n, d.fontSize);
    engine::TextRun run;
    run.size = d.fontSize * scale;
    run.ownSize = d.fontSize;
    return At(n, engine::FittedTextSize(run, n.size.x, n.size.y, [&](float size) {
      const auto [w, h] = At(n, size);
      return std::pair<float, float>{static_cast<float>(w), static_cast<float>(h)};
    }));
  }

  // {width, height} at a font size, canvas units.
  std::pair<int, int> At(const engine::Node& n, float fontSize) {
    const engine::NodeExtra& d = *n.extra;
    const int px = std::max(1, static_cast<int>(std::lround(fontSize)));
    const int wrap = d.wrap ? std::max(1, static_cast<int>(std::lround(n.size.x))) : 0;
    const auto key = std::make_tuple(d.text, px, d.bold, wrap);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    std::pair<int, int> size{-1, -1};
    if (TTF_Font* font = fonts_.Get(px, d.bold, !fonts_.Covers(d.text, d.bold))) {
      if (SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, d.text.c_str(), SDL_Color{255, 255, 255, 255},
                                                          static_cast<std::uint32_t>(wrap))) {
        size = {s->w, s->h};
        SDL_FreeSurface(s);
      }
    }
    return cache_[key] = size;
  }

 private:
  sdl::Fonts fonts_;
  std::string error_;
  bool ok_ = false;
  std::map<std::tuple<std::string, int, bool, int>, std::pair<int, int>> cache_;
};

// The lints that lay texts out run once for every text scale.
class SdlLintAtScale : public testing::TestWithParam<float> {};

INSTANTIATE_TEST_SUITE_P(TextScales, SdlLintAtScale, testing::ValuesIn(engine::kTextScales),
                         [](const testing::TestParamInfo<float>& param) {
                           return "x" + std::to_string(static_cast<int>(std::lround(param.param * 100)));
                         });

TEST_P(SdlLintAtScale, EveryShippedTextFitsItsBox) {
  const float scale = GetParam();
  TextSizes sizes;
  ASSERT_TRUE(sizes.ok()) << sizes.error();
  int checked = 0, grown = 0;
  for (const char* scene : {"Opening", "Maine01", "Ending"}) {
    testing_support::TestGame game;
    game.LoadShipped(scene);
    ASSERT_NE(game.engine->scene(), nullptr) << scene;
    game.engine->scene()->ForEach([&](engine::Node& n) {
      const std::string& text = n.extra->text;
      if (n.drawable.shape != engine::Shape::Text || text.empty()) return;
      const std::string where = std::string(n.file) + ":" + std::to_string(n.line) + ": " + n.Path() + " \"" + text + "\"";
      ASSERT_TRUE(n.hasSize) << where << ": a text needs a box (size)";
      const auto [w, h] = sizes.Of(n, scale);
      ASSERT_GE(w, 0) << where << ": the installed font cannot draw it";
      if (sizes.Of(n, scale) != sizes.Of(n)) ++grown;
      // One unit of slack for rounding.
      EXPECT_LE(w, n.size.x + 1) << where << ": " << w << " wide in a box of " << n.size.x;
      EXPECT_LE(h, n.size.y + 1) << where << ": " << h << " high in a box of " << n.size.y;
      ++checked;
    });
  }
  EXPECT_GT(checked, 0);
  std::cout << grown << " of " << checked << " texts drawn larger at " << scale << "\n";
  // Most boxes leave room: a scale that grows few texts does not do its work.
  if (scale > 1) {
    EXPECT_GT(grown, checked / 2);
  }
}

bool Within(const engine::Node* n, const engine::Node* ancestor) {
  for (const engine::Node* p = n; p; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

// Overlapping by more than a sliver both ways.
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
  const engine::Rect r = a.Intersect(b);
  return !r.Empty() && r.right - r.left >= 3 && r.top - r.bottom >= 3;
}

bool ContainsRect(const engine::Rect& outer, const engine::Rect& inner) {
  return outer.left <= inner.left && outer.right >= inner.right && outer.bottom <= inner.bottom && outer.top >= inner.top;
}

// Where a text's letters are drawn: its size in the font, placed in its box
// as aligned, scaled as its box is.
engine::Rect Ink(const engine::Scene& s, const engine::Node& n, std::pair<int, int> px) {
  const engine::Rect box = s.WorldRect(n);
  const float sx = n.size.x > 0 ? (box.right - box.left) / n.size.x : 1;
  const float sy = n.size.y > 0 ? (box.top - box.bottom) / n.size.y : 1;
  const float w = std::min(static_cast<float>(px.first) * sx, box.right - box.left);
  const float h = std::min(static_cast<float>(px.second) * sy, box.top - box.bottom);
  const engine::NodeExtra& d = *n.extra;
  const float left = d.align == engine::HAlign::Left    ? box.left
                     : d.align == engine::HAlign::Right ? box.right - w
                                                        : (box.left + box.right - w) / 2;
  const float top = d.valign == engine::VAlign::Top      ? box.top
                    : d.valign == engine::VAlign::Bottom ? box.bottom + h
                                                         : (box.top + box.bottom + h) / 2;
  return {left, top - h, left + w, top};
}

// Drawn over the whole of `r` with a (nearly) opaque fill, or a dimmer that
// keeps it from taps: what lies below is not what the player reads.
bool Hides(const engine::Scene& s, const engine::Placed& p, const engine::Rect& r) {
  const engine::Drawable& d = p.node->drawable;
  const bool filled = (d.shape == engine::Shape::Rect || d.shape == engine::Shape::Ellipse) && d.fill.a >= 0xcc;
  if (!(filled || d.shape == engine::Shape::Image) || p.node->worldAlpha < 0.8f) return false;
  engine::Rect box = s.WorldRect(*p.node);
  if (d.shape == engine::Shape::Ellipse) {
    // The rectangle inside the ellipse: half its sides over the square root of two.
    const float dx = (box.right - box.left) * (1 - 0.7071f) / 2, dy = (box.top - box.bottom) * (1 - 0.7071f) / 2;
    box = {box.left + dx, box.bottom + dy, box.right - dx, box.top - dy};
  }
  return ContainsRect(box.Intersect(p.clip), r);
}

// Whether something drawn after the object at `order` (and before `until`),
// other than what lies under `except`, hides `r`.
bool HiddenAfter(const engine::Scene& s, std::size_t order, std::size_t until, const engine::Rect& r,
                 const engine::Node* except = nullptr) {
  const std::vector<engine::Placed>& shown = s.Shown();
  for (std::size_t k = order + 1; k < std::min(until, shown.size()); ++k)
    if (!Within(shown[k].node, shown[order].node) && !(except && Within(shown[k].node, except)) && Hides(s, shown[k], r))
      return true;
  return false;
}

struct Seen {
  const engine::Node* node;
  engine::Rect ink;
  std::size_t order;
};

// The texts a player can read now, with where their letters are. A text
// that an animation moves, turns or scales is read once it is still; one
// that fades is read once it is mostly there.
std::vector<Seen> ReadableTexts(const engine::Scene& s, TextSizes& sizes, float scale = 1) {
  std::set<const engine::Node*> moving;
  for (const engine::Node* n : s.Playing())
    if (!n->animation->loop)
      for (const engine::Track& t : n->animation->tracks)
        if (t.prop != engine::Prop::Alpha) moving.insert(t.target ? t.target : n);
  auto isMoving = [&](const engine::Node& n) {
    for (const engine::Node* p = &n; p; p = p->parent)
      if (moving.count(p)) return true;
    return false;
  };
  const std::vector<engine::Placed>& shown = s.Shown();
  std::vector<Seen> texts;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const engine::Node& n = *shown[i].node;
    if (n.drawable.shape != engine::Shape::Text || n.extra->text.empty() || n.worldAlpha < 0.5f || isMoving(n)) continue;
    const auto px = sizes.Of(n, scale);
    if (px.first <= 0) continue;
    const engine::Rect ink = Ink(s, n, px).Intersect(shown[i].clip);
    if (ink.Empty()) continue;
    if (!HiddenAfter(s, i, shown.size(), ink)) texts.push_back({&n, ink, i});
  }
  return texts;
}

// Texts drawn over each other or over what they do not belong to, on
// purpose, and why: (the text, what it lies over).
const std::set<std::pair<std::string, std::string>> kOverlapsOnPurpose = {
};

std::string Label(const engine::Node& n) {
  return n.Path() + (n.drawable.shape == engine::Shape::Text ? " \"" + n.extra->text + "\"" : "");
}

// Every text drawn over another text, or over a control it does not belong
// to: (text, other) -> what is wrong. `controls` are those to keep clear.
std::map<std::pair<std::string, std::string>, std::string> TextOverlaps(const engine::Scene& s,
                                                                       const std::vector<engine::Node*>& controls,
                                                                       const engine::Node* icon, TextSizes& sizes,
                                                                       float scale) {
  std::map<std::pair<std::string, std::string>, std::string> found;
  auto note = [&](const engine::Node& text, const engine::Node& other, const std::string& what) {
    found.emplace(std::make_pair(text.Path(), other.Path()), Label(text) + " " + what + " " + Label(other));
  };
  const std::vector<Seen> texts = ReadableTexts(s, sizes, scale);
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = i + 1; j < texts.size(); ++j)
      // Where something solid lies between the two, the lower is not seen.
      if (Overlap(texts[i].ink, texts[j].ink) && !Within(texts[j].node, texts[i].node) &&
          !HiddenAfter(s, texts[i].order, texts[j].order, texts[i].ink.Intersect(texts[j].ink)))
        note(*texts[j].node, *texts[i].node, "is drawn over");
  for (const engine::Node* c : controls) {
    const engine::Rect rect = s.WorldRect(*c).Intersect(s.ClipRect(*c));
    for (const Seen& t : texts)
      // A text wholly on a control is read as its label.
      if (!Within(t.node, c) && !Within(c, t.node) && Overlap(t.ink, rect) && !ContainsRect(rect, t.ink) &&
          !HiddenAfter(s, t.order, s.Shown().size(), t.ink.Intersect(rect), c))
        note(*t.node, *c, c == icon ? "lies under the menu icon" : "lies over the control");
  }
  return found;
}

// Replays the walkthrough and calls `look` after every action of it, and
// every quarter of a second of a wait: a text may come and go in it.
std::string ReplayLooking(testing_support::Player& p, const std::function<void(const std::string& when)>& look) {
  return testing_support::Replay(
      p, std::string(ESCAPE_SOURCE_DIR) + "/tests/scripts/walkthrough.script", [&](const testing_support::ReplayStep& step) {
        const std::string when = "walkthrough.script:" + std::to_string(step.line);
        if (step.verb != "wait" && step.verb != "frames") {
          step.act();
          look(when);
          return;
        }
        std::istringstream words(step.text);
        std::string verb;
        double amount = 0;
        words >> verb >> amount;
        int frames = verb == "frames" ? static_cast<int>(amount) : static_cast<int>(std::ceil(amount * 60.0 - 1e-6));
        while (frames > 0 && !p.quit()) {
          const int chunk = std::min(frames, 15);
          p.Wait(chunk / 60.0);
          frames -= chunk;
          look(when);
        }
      });
}

// A label whose box reaches over a control: clear of it at its own size,
// over it once the text scale grows it.
TEST(SdlLint, ATextGrownOverAControlIsFound) {
  TextSizes sizes;
  ASSERT_TRUE(sizes.ok()) << sizes.error();
  testing_support::TestGame game;
  game.Load(R"(scene: T
root:
  children:
    - { name: button, pos: [-220, 0], size: [160, 100], tap: [{ hide: /label }] }
    - { name: label, size: [400, 60], draw: { shape: text, text: "Pull the string", font: 32 } }
)");
  engine::Scene& s = *game.engine->scene();
  std::vector<engine::Node*> controls = s.ReachableControls();
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(TextOverlaps(s, controls, nullptr, sizes, 1).size(), 0u);
  EXPECT_EQ(TextOverlaps(s, controls, nullptr, sizes, 1.5f).count({"/label", "/button"}), 1u);
}

TEST_P(SdlLintAtScale, NoTextOverlapsAnotherTextOrAControlThroughTheWalkthrough) {
  const float scale = GetParam();
  TextSizes sizes;
  ASSERT_TRUE(sizes.ok()) << sizes.error();
  const std::string prefs =
      (std::filesystem::temp_directory_path() / ("escape-textlint-" + std::to_string(::getpid()) + ".prefs")).string();
  testing_support::Player p(prefs);
  std::map<std::pair<std::string, std::string>, std::string> found;  // -> the first line that shows it
  int states = 0;
  const std::string error = ReplayLooking(p, [&](const std::string& when) {
    const engine::Scene* s = p.scene();
    if (!s || p.quit()) return;
    ++states;
    // The controls within reach, and the menu icon whenever it is drawn (a
    // cover may keep it from taps, never from sight).
    std::vector<engine::Node*> controls = p.Reachable();
    engine::Node* icon = p.scene()->Find("/menu/icon");
    if (icon && s->IsShown(*icon) && std::find(controls.begin(), controls.end(), icon) == controls.end())
      controls.push_back(icon);
    for (const auto& [pair, message] : TextOverlaps(*s, controls, icon, sizes, scale))
      if (!kOverlapsOnPurpose.count(pair)) found.emplace(pair, when + ": " + message);
  });
  ASSERT_EQ(error, "");
  EXPECT_GT(states, 100);
  for (const auto& [pair, message] : found) ADD_FAILURE() << message;
  std::filesystem::remove(prefs);
}

// Contrast, as WCAG 2 measures it: relative luminance from sRGB, and the
// ratio (lighter + 0.05) / (darker + 0.05).
double Luminance(const engine::Color& c) {
  auto lin = [](std::uint8_t v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double ContrastRatio(const engine::Color& a, const engine::Color& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` at `alpha` (0..1) over the opaque `below`, as the renderer blends.
engine::Color Over(const engine::Color& below, const engine::Color& top, float alpha) {
  auto mix = [&](std::uint8_t b, std::uint8_t t) {
    return static_cast<std::uint8_t>(std::lround(b + (t - b) * static_cast<double>(alpha)));
  };
  return {mix(below.r, top.r), mix(below.g, top.g), mix(below.b, top.b), 255};
}

// Whether the point, canvas units, lies on the painted area of a polygon
// given in its own units.
bool InPolygon(engine::Vec2 p, std::span<const engine::Vec2> pts) {
  bool in = false;
  for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
    if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
        p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
      in = !in;
  return in;
}

// The colour an item paints at a canvas point, with its alpha; nullopt where
// it paints nothing there. A picture's colour is not known: `picture` is set.
std::optional<std::pair<engine::Color, float>> PaintAt(const engine::DrawList& list, const engine::DrawItem& item,
                                                       engine::Vec2 at, bool* picture) {
  const engine::Rect clip = list.ClipBox(item);
  if (at.x < clip.left || at.x > clip.right || at.y < clip.bottom || at.y > clip.top) return std::nullopt;
  const engine::Vec2 p = item.world.Inverse().Apply(at);
  const engine::Rect& r = item.local;
  const bool inBox = p.x >= r.left && p.x <= r.right && p.y >= r.bottom && p.y <= r.top;
  switch (item.kind) {
    case engine::DrawItem::Kind::Rect: {
      if (!inBox) return std::nullopt;
      const float edge = std::min({p.x - r.left, r.right - p.x, p.y - r.bottom, r.top - p.y});
      if (item.stroke.a > 0 && edge <= item.strokeWidth) return std::pair{item.stroke, item.alpha * item.stroke.a / 255.0f};
      if (item.fill.a == 0) return std::nullopt;
      return std::pair{item.fill, item.alpha * item.fill.a / 255.0f};
    }
    case engine::DrawItem::Kind::Ellipse: {
      const float cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
      const float rx = (r.right - r.left) / 2, ry = (r.top - r.bottom) / 2;
      if (rx <= 0 || ry <= 0) return std::nullopt;
      const float d = std::hypot((p.x - cx) / rx, (p.y - cy) / ry);
      if (d > 1) return std::nullopt;
      if (item.stroke.a > 0 && (1 - d) * std::min(rx, ry) <= item.strokeWidth)
        return std::pair{item.stroke, item.alpha * item.stroke.a / 255.0f};
      if (item.fill.a == 0) return std::nullopt;
      return std::pair{item.fill, item.alpha * item.fill.a / 255.0f};
    }
    case engine::DrawItem::Kind::Polygon:
      if (item.fill.a == 0 || !InPolygon(p, list.Points(item))) return std::nullopt;
      return std::pair{item.fill, item.alpha * item.fill.a / 255.0f};
    case engine::DrawItem::Kind::Image:
      if (inBox) *picture = true;
      return std::nullopt;
    default: return std::nullopt;  // lines are thin; texts do not lie under texts (the overlap lint)
  }
}

std::string Hex(const engine::Color& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// What the window shows where nothing is drawn.
constexpr engine::Color kCanvasBackground{0, 0, 0, 255};

struct ContrastFinding {
  std::string path, text, message;
  double ratio = 0;
};

// The lowest contrast of every readable text against what is painted under
// its letters, sampled on a grid over its ink; texts over a picture are
// reported as such (their backdrop is not known from the list).
std::vector<ContrastFinding> TextContrasts(const engine::Scene& s, TextSizes& sizes) {
  engine::DrawList list;
  list.Update(&s);
  std::vector<ContrastFinding> out;
  for (const Seen& t : ReadableTexts(s, sizes)) {
    const engine::DrawItem* item = list.Find(*t.node);
    if (!item) continue;
    const std::size_t index = static_cast<std::size_t>(item - list.items().data());
    const engine::TextRun& run = list.Text(*item);
    double lowest = 1e9;
    engine::Color worstInk, worstBelow;
    bool picture = false;
    constexpr int kCols = 6, kRows = 3;
    for (int i = 0; i < kCols; ++i)
      for (int j = 0; j < kRows; ++j) {
        const engine::Vec2 at{t.ink.left + (t.ink.right - t.ink.left) * (static_cast<float>(i) + 0.5f) / kCols,
                              t.ink.bottom + (t.ink.top - t.ink.bottom) * (static_cast<float>(j) + 0.5f) / kRows};
        engine::Color below = kCanvasBackground;
        for (std::size_t k = 0; k < index; ++k)
          if (auto paint = PaintAt(list, list.items()[k], at, &picture)) below = Over(below, paint->first, paint->second);
        const engine::Color ink = Over(below, run.color, item->alpha * run.color.a / 255.0f);
        if (const double r = ContrastRatio(ink, below); r < lowest) lowest = r, worstInk = ink, worstBelow = below;
      }
    // Large text: 24 units or more (as drawn) and bold.
    const float drawn = run.size * std::sqrt(std::fabs(item->world.a * item->world.d - item->world.b * item->world.c));
    const double needed = drawn >= 24 - 1e-3f && run.bold ? 3.0 : 4.5;
    std::ostringstream m;
    m << t.node->file << ":" << t.node->line << ": " << Label(*t.node) << " has a contrast of " << std::fixed
      << std::setprecision(2) << lowest << ":1 (" << Hex(worstInk) << " on " << Hex(worstBelow) << "), under " << needed
      << ":1";
    if (picture) m << " (it lies over a picture, not counted)";
    out.push_back({t.node->Path(), run.text, lowest < needed || picture ? m.str() : "", lowest});
  }
  return out;
}

// Whether an animation is fading something in or out.
bool Fading(const engine::Scene& s) {
  for (const engine::Node* n : s.Playing())
    if (!n->animation->loop)
      for (const engine::Track& t : n->animation->tracks)
        if (t.prop == engine::Prop::Alpha) return true;
  return false;
}

// Texts allowed under the contrast they need, and why (by path).
const std::map<std::string, std::string> kLowContrastOnPurpose = {
};

TEST(SdlLint, ALowContrastTextIsFound) {
  TextSizes sizes;
  ASSERT_TRUE(sizes.ok()) << sizes.error();
  testing_support::TestGame game;
  game.Load(R"(scene: T
root:
  children:
    - { name: back, size: [720, 1280], draw: { shape: rect, fill: "#ffffff" } }
    - { name: card, size: [400, 200], draw: { shape: rect, fill: "#808080" } }
    - { name: grey, pos: [0, 40], size: [360, 60], draw: { shape: text, text: "Grey on grey", font: 32, color: "#999999" } }
    - { name: dark, pos: [0, -40], size: [360, 60], draw: { shape: text, text: "Black on grey", font: 32, color: "#000000" } }
    - { name: large, pos: [0, 300], size: [600, 80], draw: { shape: text, text: "Large and bold", font: 40, bold: true, color: "#949494" } }
)");
  std::map<std::string, bool> failing;
  for (const ContrastFinding& f : TextContrasts(*game.engine->scene(), sizes)) failing[f.path] = !f.message.empty();
  // #999999 on #808080 is 1.4:1; black on it 5.3:1; #949494 on white 3.0:1, enough only for large bold text.
  EXPECT_EQ(failing, (std::map<std::string, bool>{{"/grey", true}, {"/dark", false}, {"/large", false}}));
}

TEST(SdlLint, EveryTextStandsOutFromWhatLiesUnderItThroughTheWalkthrough) {
  TextSizes sizes;
  ASSERT_TRUE(sizes.ok()) << sizes.error();
  const std::string prefs =
      (std::filesystem::temp_directory_path() / ("escape-contrast-" + std::to_string(::getpid()) + ".prefs")).string();
  testing_support::Player p(prefs);
  std::map<std::string, std::string> found;  // path -> the first message
  double lowest = 1e9;
  std::string lowestText;
  int states = 0;
  const std::string error = ReplayLooking(p, [&](const std::string& when) {
    const engine::Scene* s = p.scene();
    if (!s || p.quit()) return;
    ++states;
    // Read once settled: mid-fade, a text and what lies under it are neither the one nor the other.
    if (Fading(*s)) return;
    for (const ContrastFinding& f : TextContrasts(*s, sizes)) {
      if (f.ratio < lowest) lowest = f.ratio, lowestText = f.path + " \"" + f.text + "\"";
      if (!f.message.empty() && !kLowContrastOnPurpose.count(f.path)) found.emplace(f.path, when + ": " + f.message);
    }
  });
  ASSERT_EQ(error, "");
  EXPECT_GT(states, 100);
  std::cout << "lowest contrast: " << lowest << ":1 (" << lowestText << ")\n";
  for (const auto& [path, message] : found) ADD_FAILURE() << message;
  std::filesystem::remove(prefs);
}

// The texts that tell the save state fit their boxes in both wordings.
TEST(SdlLint, TheSaveStateFitsItsBoxSavedOrNot) {
  TextSizes sizes;
  ASSERT_TRUE(sizes.ok()) << sizes.error();
  testing_support::TestGame game;
  game.LoadShipped("Maine01");
  ASSERT_NE(game.engine->scene(), nullptr);
  int checked = 0;
  game.engine->scene()->ForEach([&](engine::Node& n) {
    const std::string saved = "Your progress is saved.";
    const std::size_t at = n.extra->text.find(saved);
    if (n.drawable.shape != engine::Shape::Text || at == std::string::npos) return;
    engine::Node unsaved;
    unsaved.drawable = n.drawable;
    unsaved.extra = n.extra;
    unsaved.size = n.size;
    unsaved.extra.Edit().text.replace(at, saved.size(), "Your progress could not be saved.");
    for (const engine::Node* t : {static_cast<const engine::Node*>(&n), static_cast<const engine::Node*>(&unsaved)}) {
      const auto [w, h] = sizes.Of(*t);
      EXPECT_LE(w, n.size.x + 1) << n.Path() << " \"" << t->extra->text << "\"";
      EXPECT_LE(h, n.size.y + 1) << n.Path() << " \"" << t->extra->text << "\"";
    }
    ++checked;
  });
  EXPECT_EQ(checked, 2) << "the menu's line and the quit question";
}

// The window's notice area lies where no control within reach is, in every
// state of the walkthrough (the menu icon included, drawn or reachable).
TEST(SdlLint, TheNoticeAreaCoversNoControlThroughTheWalkthrough) {
  const engine::Rect area{sdl::Notices::kLeft, sdl::Notices::kBottom, sdl::Notices::kRight, sdl::Notices::kTop};
  const std::string prefs =
      (std::filesystem::temp_directory_path() / ("escape-noticelint-" + std::to_string(::getpid()) + ".prefs")).string();
  testing_support::Player p(prefs);
  std::map<std::string, std::string> found;  // control -> the first line that shows it under the area
  int states = 0, looked = 0;
  const std::string error = testing_support::Replay(
      p, std::string(ESCAPE_SOURCE_DIR) + "/tests/scripts/walkthrough.script", [&](const testing_support::ReplayStep& step) {
        step.act();
        const engine::Scene* s = p.scene();
        if (!s || p.quit()) return;
        ++states;
        std::vector<engine::Node*> controls = p.Reachable();
        if (engine::Node* icon = p.scene()->Find("/menu/icon"); icon && s->IsShown(*icon)) controls.push_back(icon);
        for (const engine::Node* c : controls) {
          ++looked;
          const engine::Rect rect = s->WorldRect(*c).Intersect(s->ClipRect(*c));
          if (!rect.Empty() && !area.Intersect(rect).Empty())
            found.emplace(c->Path(), "walkthrough.script:" + std::to_string(step.line));
        }
      });
  ASSERT_EQ(error, "");
  EXPECT_GT(states, 100);
  EXPECT_GT(looked, states) << "controls were looked at";
  for (const auto& [control, when] : found) ADD_FAILURE() << when << ": the notice area covers " << control;
  std::filesystem::remove(prefs);
}

}  // namespace
