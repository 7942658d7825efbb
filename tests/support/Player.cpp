/*
 * Plays a game session in this process and keeps a script of what was done. Taps, Back and waits
 * become a FrameInput and go through Frames, the one place that steps the session, gathers fatal
 * errors and samples reachable controls. Launch has to load a scene before taps can find a
 * control, and again after Restart. Once the game has quit, taps, Back and waits do nothing and
 * write nothing.
 */
#include "tests/support/Player.h"

#include <cmath>
#include <optional>
#include <cstdio>
#include <sstream>

#include "Scripts/Controllers.h"
#include "platform/core/ClassRegistry.h"

namespace testing_support {

namespace {

// The two Set calls follow Load so that they win over the same keys in the file.
engine::Settings PlayerSettings() {
  engine::Settings s = engine::Settings::Load(std::string(ESCAPE_CONTENT_DIR) + "/settings.yaml");
  s.Set("content", ESCAPE_CONTENT_DIR);
  s.Set("preload", "false");
  return s;
}

// Default stream formatting keeps six significant digits: 0.5 stays 0.5, 1234.567 is written
// 1234.57.
std::string Num(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

}  // namespace

// The registry is shared by the whole process, so its variables are reset here, after the
// controllers are added; otherwise a second Player would start with the values the first one left.
// seen_ is declared before session_ and so outlives it.
Player::Player(std::string prefsPath) : prefsPath_(std::move(prefsPath)) {
  std::remove(prefsPath_.c_str());
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  engine::ClassRegistry::Instance().ResetAllVars();
  session_ = std::make_unique<engine::Session>(PlayerSettings(), prefsPath_, seen_, 0);
}

Player::~Player() {
  // The end of a test's game, not a player's: nothing plays on.
  if (session_->store().HasPending()) session_->FlushNow();
}

// Counts notes and expects too, so lines_ is the number of the last line in script().
void Player::Line(const std::string& line) {
  script_ += line + "\n";
  ++lines_;
}
void Player::Note(const std::string& comment) { Line("# " + comment); }
void Player::Expect(const std::string& line) { Line("expect " + line); }

std::string Player::sceneName() const { return scene() ? scene()->name : ""; }

void Player::Launch(const std::string& name) {
  Line("scene " + name);
  auto errs = engine()->LoadScene(name);
  errors_.insert(errors_.end(), errs.begin(), errs.end());
}

// `first` goes to the first frame alone; the rest get empty input. Quitting ends the run early.
void Player::Frames(int n, engine::FrameInput first) {
  for (int i = 0; i < n && !quit(); ++i) {
    engine::FrameInput in = i == 0 ? first : engine::FrameInput{};
    // Filled in before the tap moves pointer_, so the tap's own frame still has the old position
    // and the next frame the new one.
    if (!in.pointer) in.pointer = pointer_;
    if (!in.taps.empty()) pointer_ = in.taps.back();
    session_->Frame(in, engine::kFrameStep);
    for (auto& e : engine()->fatalErrors()) errors_.push_back(e);
  }
  // Sampled once after the whole run, so a control within reach just midway through a wait is not
  // collected.
  if (tracking_ && scene() && !quit()) {
    engine::Scene* s = scene();
    // Reached if a finger lands on it anywhere, its centre or the part still showing.
    s->ForEach([&](engine::Node& node) {
      if (!node.isControl || !node.ActiveInHierarchy() || everReachable_.count(sceneName() + ":" + node.Path())) return;
      const engine::Rect r = s->WorldRect(node);
      // A 7 by 7 grid inside the edges: a control from 0 to 80 is tried at 10, 20 and so on up to
      // 70.
      for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 8; ++j)
          if (s->HitTest({r.left + (r.right - r.left) * static_cast<float>(i) / 8,
                          r.bottom + (r.top - r.bottom) * static_cast<float>(j) / 8}) == &node) {
            everReachable_.insert(sceneName() + ":" + node.Path());
            return;
          }
    });
  }
}

std::vector<engine::Node*> Player::Reachable() const {
  if (!scene() || quit()) return {};
  return scene()->ReachableControls();
}

engine::Node* Player::Find(const std::string& classDotHandler) const {
  if (!scene() || quit()) return nullptr;
  // Without a dot both halves become the whole text, since npos + 1 wraps to 0.
  const auto dot = classDotHandler.find('.');
  return scene()->Reachable(classDotHandler.substr(0, dot), classDotHandler.substr(dot + 1));
}

std::optional<engine::Vec2> Player::Uncovered(const std::string& classDotHandler) const {
  engine::Scene* s = scene();
  if (!s || quit()) return std::nullopt;
  auto dot = classDotHandler.find('.');
  std::string cls = classDotHandler.substr(0, dot), handler = classDotHandler.substr(dot + 1);
  std::optional<engine::Vec2> best;
  s->ForEach([&](engine::Node& n) {
    if (!n.isControl || !n.ActiveInHierarchy() || !n.Calls(cls, handler)) return;
    const engine::Rect r = s->WorldRect(n);
    for (int i = 1; i < 8; ++i)
      for (int j = 1; j < 8; ++j) {
        engine::Vec2 p{r.left + (r.right - r.left) * static_cast<float>(i) / 8,
                       r.bottom + (r.top - r.bottom) * static_cast<float>(j) / 8};
        if (s->HitTest(p) == &n) {
          best = p;
          // Leaves this node's visit, not the walk: a later matching node replaces the point.
          return;
        }
      }
  });
  return best;
}

bool Player::CanPress(const std::string& classDotHandler) const {
  return Find(classDotHandler) != nullptr || Uncovered(classDotHandler).has_value();
}

bool Player::Press(const std::string& classDotHandler) {
  engine::FrameInput in;
  if (engine::Node* n = Find(classDotHandler)) {
    Line("press " + classDotHandler);
    in.taps.push_back(engine::CanvasToScreen(scene()->WorldRect(*n).Center()));
  } else if (auto p = Uncovered(classDotHandler)) {
    // Partly covered: a finger finds the part still showing.
    const engine::Vec2 screen = engine::CanvasToScreen(*p);
    Line("tapxy " + Num(screen.x) + " " + Num(screen.y));
    in.taps.push_back(screen);
  } else {
    return false;
  }
  Frames(1, in);
  return true;
}

void Player::Tap(const std::string& path) {
  engine::Node* n = scene() ? scene()->Find(path) : nullptr;
  if (!n || quit()) return;
  Line("tap " + path);
  engine::FrameInput in;
  in.taps.push_back(engine::CanvasToScreen(scene()->WorldRect(*n).Center()));
  Frames(1, in);
}

void Player::TapXY(float x, float y) {
  if (quit()) return;
  Line("tapxy " + Num(x) + " " + Num(y));
  engine::FrameInput in;
  in.taps.push_back({x, y});
  Frames(1, in);
}

void Player::Pointer(float x, float y) {
  if (quit()) return;
  Line("pointer " + Num(x) + " " + Num(y));
  pointer_ = {x, y};
  engine()->SetPointer(pointer_);
}

void Player::Back() {
  if (quit()) return;
  Line("back");
  engine::FrameInput in;
  in.back = true;
  Frames(1, in);
}

void Player::Wait(double seconds) {
  if (quit()) return;
  Line("wait " + Num(seconds));
  Frames(static_cast<int>(engine::FramesIn(seconds)), {});
}

void Player::Settle(double seconds) {
  auto busy = [&] {
    if (quit() || !scene()) return false;
    // A delayed call, an advertising answer or a video still to come.
    if (engine()->NextDue()) return true;
    for (const engine::Node* n : scene()->Playing())
      if (!n->animation->loop) return true;
    return false;
  };
  int frames = 0;
  // One frame runs even if nothing is busy yet; 10 seconds allow at most 600.
  while (frames < seconds * 60 && !quit() && (busy() || frames == 0)) {
    Frames(1, {});
    ++frames;
  }
  // Written after the loop, when the count is known.
  Line("frames " + std::to_string(frames));
  // Checked just when all is still: running out of time while busy reports no cover.
  if (!quit() && scene() && !busy() && scene()->ScreenCovered())
    for (const engine::Placed& p : scene()->Shown())
      if (p.node->screenCover) coversLeftUp_.push_back(p.node->Path() + " after line " + std::to_string(lines_));
}

// The script, the errors and the pointer position carry on across the restart.
void Player::Restart() {
  Line("restart");
  session_->Restart();
}

}  // namespace testing_support
