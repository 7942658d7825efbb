// Every text of the shipped scenes fits its box in the installed font, at
// the canvas's own size (the window scales text and box alike); and in every
// state the walkthrough passes through, no text is drawn over another text,
// over a control it does not belong to, or under the menu icon.

#include <gtest/gtest.h>

#include <SDL2/SDL_ttf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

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

  // {width, height}; {-1, -1} when the font cannot draw it.
  std::pair<int, int> Of(const engine::Node& n) {
    const engine::Drawable& d = n.drawable;
    const int px = std::max(1, static_cast<int>(std::lround(d.fontSize)));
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

TEST(SdlLint, EveryShippedTextFitsItsBox) {
  TextSizes sizes;
  ASSERT_TRUE(sizes.ok()) << sizes.error();
  int checked = 0;
  for (const char* scene : {"Opening", "Maine01", "Ending"}) {
    testing_support::TestGame game;
    game.LoadShipped(scene);
    ASSERT_NE(game.engine->scene(), nullptr) << scene;
    game.engine->scene()->ForEach([&](engine::Node& n) {
      const engine::Drawable& d = n.drawable;
      if (d.shape != engine::Shape::Text || d.text.empty()) return;
      const std::string where = std::string(n.file) + ":" + std::to_string(n.line) + ": " + n.Path() + " \"" + d.text + "\"";
      ASSERT_TRUE(n.hasSize) << where << ": a text needs a box (size)";
      const auto [w, h] = sizes.Of(n);
      ASSERT_GE(w, 0) << where << ": the installed font cannot draw it";
      // One unit of slack for rounding.
      EXPECT_LE(w, n.size.x + 1) << where << ": " << w << " wide in a box of " << n.size.x;
      EXPECT_LE(h, n.size.y + 1) << where << ": " << h << " high in a box of " << n.size.y;
      ++checked;
    });
  }
  EXPECT_GT(checked, 0);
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
  const engine::Drawable& d = n.drawable;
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
std::vector<Seen> ReadableTexts(const engine::Scene& s, TextSizes& sizes) {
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
    if (n.drawable.shape != engine::Shape::Text || n.drawable.text.empty() || n.worldAlpha < 0.5f || isMoving(n)) continue;
    const auto px = sizes.Of(n);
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
  return n.Path() + (n.drawable.shape == engine::Shape::Text ? " \"" + n.drawable.text + "\"" : "");
}

TEST(SdlLint, NoTextOverlapsAnotherTextOrAControlThroughTheWalkthrough) {
  TextSizes sizes;
  ASSERT_TRUE(sizes.ok()) << sizes.error();
  const std::string prefs =
      (std::filesystem::temp_directory_path() / ("escape-textlint-" + std::to_string(::getpid()) + ".prefs")).string();
  testing_support::Player p(prefs);
  std::map<std::pair<std::string, std::string>, std::string> found;  // -> the first line that shows it
  int states = 0;
  auto note = [&](const engine::Node& text, const engine::Node& other, const std::string& what, const std::string& when) {
    const auto key = std::make_pair(text.Path(), other.Path());
    if (kOverlapsOnPurpose.count(key)) return;
    found.emplace(key, when + ": " + Label(text) + " " + what + " " + Label(other));
  };
  auto Look = [&](const std::string& when) {
    const engine::Scene* s = p.scene();
    if (!s || p.quit()) return;
    ++states;
    const std::vector<Seen> texts = ReadableTexts(*s, sizes);
    for (std::size_t i = 0; i < texts.size(); ++i)
      for (std::size_t j = i + 1; j < texts.size(); ++j)
        // Where something solid lies between the two, the lower is not seen.
        if (Overlap(texts[i].ink, texts[j].ink) && !Within(texts[j].node, texts[i].node) &&
            !HiddenAfter(*s, texts[i].order, texts[j].order, texts[i].ink.Intersect(texts[j].ink)))
          note(*texts[j].node, *texts[i].node, "is drawn over", when);
    // The controls within reach, and the menu icon whenever it is drawn (a
  // cover may keep it from taps, never from sight).
  std::vector<engine::Node*> controls = p.Reachable();
  engine::Node* icon = p.scene()->Find("/menu/icon");
  if (icon && s->IsShown(*icon) && std::find(controls.begin(), controls.end(), icon) == controls.end())
    controls.push_back(icon);
  for (const engine::Node* c : controls) {
      const engine::Rect rect = s->WorldRect(*c).Intersect(s->ClipRect(*c));
      for (const Seen& t : texts)
        // A text wholly on a control is read as its label.
        if (!Within(t.node, c) && !Within(c, t.node) && Overlap(t.ink, rect) && !ContainsRect(rect, t.ink) &&
            !HiddenAfter(*s, t.order, s->Shown().size(), t.ink.Intersect(rect), c))
          note(*t.node, *c, c == icon ? "lies under the menu icon" : "lies over the control", when);
    }
  };
  const std::string error = testing_support::Replay(
      p, std::string(ESCAPE_SOURCE_DIR) + "/tests/scripts/walkthrough.script", [&](const testing_support::ReplayStep& step) {
        const std::string when = "walkthrough.script:" + std::to_string(step.line);
        if (step.verb != "wait" && step.verb != "frames") {
          step.act();
          Look(when);
          return;
        }
        // A wait is looked at every quarter of a second: a text may come and go in it.
        std::istringstream words(step.text);
        std::string verb;
        double amount = 0;
        words >> verb >> amount;
        int frames = verb == "frames" ? static_cast<int>(amount) : static_cast<int>(std::ceil(amount * 60.0 - 1e-6));
        while (frames > 0 && !p.quit()) {
          const int chunk = std::min(frames, 15);
          p.Wait(chunk / 60.0);
          frames -= chunk;
          Look(when);
        }
      });
  ASSERT_EQ(error, "");
  EXPECT_GT(states, 100);
  for (const auto& [pair, message] : found) ADD_FAILURE() << message;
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
    const std::size_t at = n.drawable.text.find(saved);
    if (n.drawable.shape != engine::Shape::Text || at == std::string::npos) return;
    engine::Node unsaved;
    unsaved.drawable = n.drawable;
    unsaved.size = n.size;
    unsaved.drawable.text.replace(at, saved.size(), "Your progress could not be saved.");
    for (const engine::Node* t : {static_cast<const engine::Node*>(&n), static_cast<const engine::Node*>(&unsaved)}) {
      const auto [w, h] = sizes.Of(*t);
      EXPECT_LE(w, n.size.x + 1) << n.Path() << " \"" << t->drawable.text << "\"";
      EXPECT_LE(h, n.size.y + 1) << n.Path() << " \"" << t->drawable.text << "\"";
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
