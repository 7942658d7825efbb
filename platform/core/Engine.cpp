#include "platform/core/Engine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "platform/core/Content.h"
#include "platform/core/ContentPack.h"
#include "platform/core/DrawList.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/SettingsCheck.h"

namespace engine {

namespace {
// The engine being played; set and read on the game's one thread.
Engine* g_current = nullptr;

// Frame times are sums of float steps; an event or an end due exactly on a
// frame must not slip to the next one by a rounding error.
constexpr float kTimeEpsilon = 1e-4f;

float Eased(Ease e, float f) {
  switch (e) {
    case Ease::Linear: return f;
    case Ease::In: return f * f;
    case Ease::Out: return 1 - (1 - f) * (1 - f);
    case Ease::InOut: return f < 0.5f ? 2 * f * f : 1 - 2 * (1 - f) * (1 - f);
    case Ease::Step: return f < 1 ? 0.f : 1.f;
  }
  return f;
}

void Apply(Node& n, Prop p, float v) {
  n.Touch();
  switch (p) {
    case Prop::X: n.position.x = v; break;
    case Prop::Y: n.position.y = v; break;
    case Prop::Alpha: n.alpha = std::clamp(v, 0.f, 1.f); break;
    case Prop::Scale: n.scaleX = n.scaleY = v; break;
    case Prop::ScaleX: n.scaleX = v; break;
    case Prop::ScaleY: n.scaleY = v; break;
    case Prop::Rotation: n.rotation = v; break;
  }
}

void Pose(Animation& a, Node& self) {
  for (auto& t : a.tracks) Apply(t.target ? *t.target : self, t.prop, t.Sample(a.time));
}

}  // namespace

float Track::Sample(float t) const {
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const Key& b = keys[i];
    if (t <= b.time) {
      const Key& a = keys[i - 1];
      float span = b.time - a.time;
      float f = span > 0 ? (t - a.time) / span : 1.f;
      return a.value + (b.value - a.value) * Eased(b.ease, f);
    }
  }
  return keys.back().value;
}

namespace {
// Where a text says whether progress is saved.
constexpr std::string_view kSavedMark = "{saved}";
// Where a text names the text size, and its names, one for each of kTextScales.
constexpr std::string_view kTextScaleMark = "{text_scale}";
constexpr std::string_view kTextScaleNames[] = {"normal", "large", "largest"};
static_assert(std::size(kTextScaleNames) == std::size(kTextScales));

// 1, 1.25, 1.5, then 1 again.
float NextTextScale(float scale) {
  const auto* at = std::find(std::begin(kTextScales), std::end(kTextScales), scale);
  return at == std::end(kTextScales) || at + 1 == std::end(kTextScales) ? kTextScales[0] : at[1];
}

bool Marked(const std::string& text) {
  if (text.find('{') == std::string::npos) return false;
  return text.find(kSavedMark) != std::string::npos || text.find(kTextScaleMark) != std::string::npos;
}

void Fill(std::string& text, std::string_view mark, std::string_view says) {
  for (std::size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += says.size()) text.replace(at, mark.size(), says);
}
}  // namespace

Engine::Engine(Settings settings, Host& host)
    : settings_(std::move(settings)), host_(host), prefs_(host.store), observer_(host.observer) {
  contentDir_ = settings_.Get("content", "content");
  platform_ = settings_.Get("platform", "desktop") == "android" ? RuntimePlatform::Android : RuntimePlatform::Desktop;
  UseContentPack(settings_.GetBool("content_pack", true));
  textScale_ = ParseTextScale(settings_.Get("text_scale", "1")).value_or(1);
}

Engine::~Engine() {
  // The scene's controllers may still talk to their engine as they go.
  scene_.reset();
  if (g_current == this) {
    g_current = nullptr;
    if (host_.content) SetContent(nullptr);
  }
}

Engine* Engine::Current() { return g_current; }

void Engine::MakeCurrent() {
  g_current = this;
  if (host_.content) SetContent(host_.content);
}

std::vector<std::string> Engine::LoadScene(const std::string& name) {
  namespace fs = std::filesystem;
  if (name.empty() || name.find_first_of("/\\.") != std::string::npos)
    return {"no scene named '" + name + "'"};
  std::string path = (fs::path(contentDir_) / "scenes" / (name + ".yaml")).string();
  if (!Content().IsFile(path)) return {path + ": error: no scene named '" + name + "'"};
  LoadOptions options;
  options.contentDir = contentDir_;
  std::string sounds = (fs::path(contentDir_) / "sounds" / "sounds.yaml").string();
  // No catalogue is no sounds; anything else there is read, to say what is wrong with it.
  if (Content().WhyNotAFile(sounds) != "does not exist") options.catalogue = sounds;
  LoadResult r = LoadSceneFile(path, options);
  std::vector<std::string> errors = std::move(r.errors);
  if (r.scene && r.scene->name != name)
    errors.push_back(path + ":1: error: the file names its scene '" + r.scene->name + "', expected '" + name + "'");
  return Start(std::move(r.scene), std::move(errors));
}

std::vector<std::string> Engine::LoadSceneText(const std::string& yaml, const std::string& file) {
  LoadResult r = engine::LoadSceneText(yaml, file, LoadOptions{});
  return Start(std::move(r.scene), std::move(r.errors));
}

std::vector<std::string> Engine::Start(std::unique_ptr<Scene> scene, std::vector<std::string> errors) {
  if (!errors.empty() || !scene) {
    if (errors.empty()) errors.push_back("the scene could not be read");
    return errors;
  }
  // Delayed calls belong to the scene they were made in.
  delayed_.clear();
  pendingScene_.reset();
  focus_.Clear();
  scene_ = std::move(scene);
  markedTexts_.clear();
  saveShown_ = -1;
  for (Node* n : scene_->texts)
    if (Marked(n->extra->text)) markedTexts_.emplace_back(n, n->extra->text);
  ShowSaveState();
  observer_.OnSceneStart(scene_->name);
  // Animations of what is shown start from their beginning.
  if (scene_->root && scene_->root->active) Restart(*scene_->root);
  for (std::size_t i = 0; i < scene_->hosts.size(); ++i) {
    ControllerHost& h = *scene_->hosts[i];
    if (h.info->onCreate) h.info->onCreate(*h.controller);
  }
  // After the restore, so a picture shows what the stored counters say.
  for (Node* n : scene_->shownBy) {
    const NodeExtra& x = *n->extra;
    if (x.shownIfVar) SetActive(*n, *static_cast<const std::int32_t*>(x.shownIfVar->address) == x.shownIfValue);
    if (x.shownWhileVar) scene_->followers.push_back(n);
  }
  Follow();
  if (!preloaded_ && settings_.GetBool("preload", true)) {
    preloaded_ = true;
    PreloadScenes((std::filesystem::path(contentDir_) / "scenes").string());
  }
  return {};
}

void Engine::Restart(Node& n) {
  if (n.animation) {
    n.Touch();
    Animation& a = *n.animation;
    a.time = 0;
    a.fresh = true;
    a.finished = false;
    ++a.generation;
    Pose(a, n);
  }
  if (scene_) scene_->Changed();
  for (auto& c : n.children)
    if (c->active) Restart(*c);
}

void Engine::Follow() {
  for (Node* n : scene_->followers)
    if (const bool shown = *static_cast<const std::int32_t*>(n->extra->shownWhileVar->address) == n->extra->shownWhileValue;
        shown != n->active)
      SetActive(*n, shown);
}

void Engine::SetActive(Node& node, bool active) {
  if (node.active == active) return;
  node.Touch();
  node.active = active;
  if (scene_) scene_->Changed();
  if (active && node.ActiveInHierarchy()) Restart(node);
}

void Engine::Frame(const FrameInput& input, float dt) {
  ++frame_;
  if (input.pointer) pointer_ = *input.pointer;
  // Escape is the Back key, whichever way it comes.
  back_ = input.back || std::find(input.keys.begin(), input.keys.end(), KeyName::Escape) != input.keys.end();
  // A playing video covers the game; Back skips it.
  if (back_ && host_.overlay.TakeBack()) back_ = false;
  if (scene_) {
    // Per-frame handlers of the shown controllers, in scene order.
    scene_->Refresh();
    for (ControllerHost* h : scene_->framed)
      if (scene_->IsShown(*h->node)) h->info->onFrame(*h->controller);
    for (Vec2 tap : input.taps) DeliverTap(tap);
    for (KeyName key : input.keys)
      if (scene_ && key != KeyName::Escape) PressKey(key);
    if (back_ && platform_ == RuntimePlatform::Desktop && scene_) PressBack();
    if (scene_) AdvanceAnimations(dt);
  }
  time_ += dt;
  if (scene_) RunDelayedCalls();
  host_.overlay.Advance();
  RunPosted();
  back_ = false;
  ProcessRequests();
  ShowSaveState();
  // Last: whatever this frame did to a counter shows in the frame drawn now.
  if (scene_) Follow();
  if (scene_) focus_.Mark(*scene_, time_);
  // The one walk of the frame: what the front end draws and the next frame starts from.
  if (scene_) scene_->Refresh();
}

void Engine::ShowSaveState() {
  if (!scene_) markedTexts_.clear();
  const int shown = prefs_.Saving() ? 0 : 1;
  if (markedTexts_.empty() || shown == saveShown_) return;
  saveShown_ = shown;
  FillMarks();
}

void Engine::SetTextScale(float scale) {
  if (scale == textScale_) return;
  textScale_ = scale;
  if (scene_ && !markedTexts_.empty()) FillMarks();
}

void Engine::FillMarks() {
  const std::string_view saved = saveShown_ == 0 ? "Your progress is saved." : "Your progress could not be saved.";
  const auto at = std::find(std::begin(kTextScales), std::end(kTextScales), textScale_) - std::begin(kTextScales);
  const std::string_view size = kTextScaleNames[at < std::ssize(kTextScales) ? at : 0];
  for (auto& [node, written] : markedTexts_) {
    std::string text = written;
    Fill(text, kSavedMark, saved);
    Fill(text, kTextScaleMark, size);
    node->Touch();
    node->extra.Edit().text = std::move(text);
  }
  scene_->Changed();
}

void Engine::DeliverTap(Vec2 screen) {
  pointer_ = screen;
  if (host_.overlay.TakeTap(ScreenToCanvas(screen))) return;
  if (!scene_) return;
  Node* hit = scene_->HitTest(ScreenToCanvas(screen));
  if (hit && hit->isControl && hit->reveal) Reveal();
  if (hit && hit->isControl) RunActions(hit->extra->tap);
}

void Engine::Reveal() {
  focus_.ToggleReveal(time_);
  if (scene_) focus_.Mark(*scene_, time_);
}

void Engine::PressKey(KeyName key) {
  if (!scene_) return;
  switch (key) {
    case KeyName::Tab:
    case KeyName::ShiftTab: focus_.Move(*scene_, key == KeyName::Tab ? 1 : -1); break;
    case KeyName::Enter:
    case KeyName::Space:
      // As a finger would: the pointer goes there too.
      if (Node* focused = focus_.Current(*scene_))
        if (auto at = TapPoint(*scene_, *focused)) DeliverTap(CanvasToScreen(*at));
      break;
    case KeyName::Escape:
      // In a frame it is the Back key (a video takes it first).
      if (platform_ == RuntimePlatform::Desktop) PressBack();
      break;
    case KeyName::Reveal: Reveal(); break;
  }
  if (scene_) focus_.Mark(*scene_, time_);
}

void Engine::RunActions(const std::vector<Action>& actions) {
  for (const Action& a : actions) {
    switch (a.kind) {
      case Action::Kind::Call: Call(*a.target, *a.handler); break;
      case Action::Kind::Show: SetActive(*a.node, true); break;
      case Action::Kind::Hide: SetActive(*a.node, false); break;
      case Action::Kind::Play: a.sounds->Play(a.clip); break;
      case Action::Kind::NextTextScale: SetTextScale(NextTextScale(textScale_)); break;
    }
  }
}

void Engine::Call(ControllerHost& host, const HandlerInfo& handler) { handler.call(*host.controller); }

void Engine::AdvanceAnimations(float dt) {
  struct Due {
    float offset;  // seconds into this frame
    std::size_t order;
    Node* node;
    std::uint64_t generation;
    const AnimEvent* event;
  };
  // Copied: posing and events change what plays.
  std::vector<Node*> playing = scene_->Playing();
  std::vector<Due> due;
  for (std::size_t i = 0; i < playing.size(); ++i) {
    Node& n = *playing[i];
    n.Touch();
    Animation& a = *n.animation;
    float t0 = a.time, t1 = a.time + dt;
    bool includeStart = a.fresh;
    a.fresh = false;
    float cycleStart = 0;  // time of this frame's window, relative to t0
    float from = t0;
    // A looping animation may wrap within one frame; walk its cycles.
    for (int guard = 0; guard < 1000; ++guard) {
      float to = a.length > 0 ? std::min(t1 - cycleStart, a.length) : t1 - cycleStart;
      for (const AnimEvent& e : a.events) {
        bool in = e.time <= to + kTimeEpsilon && (includeStart ? e.time >= from : e.time > from + kTimeEpsilon);
        if (in) due.push_back({cycleStart + e.time - t0, i, &n, a.generation, &e});
      }
      if (!a.loop || a.length <= 0 || t1 - cycleStart + kTimeEpsilon < a.length) break;
      cycleStart += a.length;
      from = 0;
      includeStart = true;
    }
    if (a.loop && a.length > 0) {
      a.time = std::fmod(t1 + kTimeEpsilon, a.length) - kTimeEpsilon;
      if (a.time < 0) a.time = 0;
    } else if (a.length > 0 && t1 + kTimeEpsilon >= a.length) {
      a.time = a.length;
      a.finished = true;
    } else {
      a.time = t1;
    }
    Pose(a, n);
    // Only poses changed: the next walk places what moved.
    for (const Track& t : a.tracks) scene_->Moved(t.target ? *t.target : n);
    // One of events only is a walk of its own too; a finished one leaves the playing list.
    if (a.tracks.empty() || a.finished) scene_->Moved(n);
  }
  std::stable_sort(due.begin(), due.end(), [](const Due& x, const Due& y) {
    return x.offset != y.offset ? x.offset < y.offset : x.order < y.order;
  });
  for (const Due& d : due) {
    // An event's animation that was hidden or restarted since no longer fires.
    if (d.node->animation->generation != d.generation || !scene_->IsShown(*d.node)) continue;
    RunActions(d.event->actions);
  }
}

void Engine::Invoke(ControllerHost& host, const std::string& handler, float seconds) {
  const HandlerInfo* h = host.info->FindHandler(handler);
  if (!h) {
    Warn("warning: Invoke(\"" + handler + "\") on " + host.Label() + ": " + host.info->name + " has no such handler");
    return;
  }
  delayed_.push_back({&host, h, time_ + std::max(0.f, seconds)});
}

void Engine::RunDelayedCalls() {
  std::vector<DelayedCall> now;
  auto split = std::stable_partition(delayed_.begin(), delayed_.end(),
                                     [&](const DelayedCall& c) { return c.due > time_ + 1e-9; });
  now.assign(split, delayed_.end());
  delayed_.erase(split, delayed_.end());
  std::stable_sort(now.begin(), now.end(), [](const DelayedCall& a, const DelayedCall& b) { return a.due < b.due; });
  for (auto& c : now) Call(*c.target, *c.handler);
}

std::optional<double> Engine::NextDue() const {
  std::optional<double> best;
  for (auto& c : delayed_)
    if (!best || c.due < *best) best = c.due;
  if (best) best = std::max(0.0, *best - time_);
  if (auto ads = host_.overlay.NextDue(); ads && (!best || *ads < *best)) best = ads;
  return best;
}

void Engine::FinishChanges(double maxSeconds) {
  for (double t = 0; t < maxSeconds && !quit_ && scene_ && scene_->ScreenCovered(); t += 1.0 / 60.0)
    Frame({}, 1.0f / 60.0f);
}

bool Engine::Busy() const {
  if (pendingScene_ || quit_ || !delayed_.empty() || host_.overlay.Busy()) return true;
  {
    std::lock_guard lock(postedMutex_);
    if (!posted_.empty()) return true;
  }
  // The reveal's end is a change: the outlines go.
  if (focus_.Revealing(time_)) return true;
  return scene_ && !scene_->Playing().empty();
}

void Engine::ProcessRequests() {
  if (pendingScene_ && !quit_) {
    std::string name = *pendingScene_;
    pendingScene_.reset();
    auto errors = LoadScene(name);
    if (!errors.empty()) {
      // Never run half-bound: the game stops with the errors.
      fatal_ = errors;
      for (auto& e : errors) Warn(e);
      quit_ = true;
    }
  }
  if (quit_ && scene_) {
    observer_.OnQuit();
    delayed_.clear();
    markedTexts_.clear();
    scene_.reset();
  }
}

void Engine::Post(std::function<void()> callback) {
  {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(callback));
  }
  if (wake_) wake_();
}

void Engine::RunPosted() {
  // What these callbacks post waits for the next frame.
  std::vector<std::function<void()>> now;
  {
    std::lock_guard lock(postedMutex_);
    now.swap(posted_);
  }
  for (auto& f : now) f();
}

void Engine::PressBack() {
  // The topmost reachable back control; with nothing to close, the topmost
  // reachable `menu:` control (the content's menu icon).
  Node* target = nullptr;
  Node* menu = nullptr;
  for (Node* n : scene_->ReachableControls()) {
    if (n->back) target = n;
    if (n->menu) menu = n;
  }
  if (!target) target = menu;
  if (!target) return;
  Vec2 pointer = pointer_;
  DeliverTap(CanvasToScreen(scene_->WorldRect(*target).Center()));
  pointer_ = pointer;
}

void Engine::Log(const std::string& line) { observer_.OnLog(line); }
void Engine::Warn(const std::string& line) { observer_.OnWarning(line); }
void Engine::RequestScene(const std::string& name) { pendingScene_ = name; }
void Engine::RequestQuit() { quit_ = true; }

void Engine::OpenUrl(const std::string& address) {
  // Only web pages, and never through a shell.
  if (address.rfind("https://", 0) != 0 || address.find_first_of(" \t\r\n\"'`") != std::string::npos) {
    Warn("warning: refusing to open '" + address + "': only https addresses are opened");
    return;
  }
  observer_.OnUrl(address);
}

void Engine::PlaySound(const std::string& owner, int clip, const std::string& clipName) {
  observer_.OnSound(owner, clip, clipName);
}

}  // namespace engine
