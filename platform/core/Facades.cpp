// The narrow interface the controllers see, forwarded to the current engine.

#include <map>

#include "platform/Application.h"
#include "platform/Camera.h"
#include "platform/Debug.h"
#include "platform/GameSettings.h"
#include "platform/Input.h"
#include "platform/PrefsStore.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/SoundSet.h"
#include "platform/UiRect.h"
#include "platform/core/Engine.h"

namespace {

using engine::Engine;

// Warnings go to the front end, never into the game's debug log.
void Warn(const std::string& line) {
  if (Engine* e = Engine::Current()) e->Warn(line);
}

// A field the scene left unbound does nothing; say so once, naming it as
// "Class.Field@/owner/path".
bool Usable(const engine::Node* node, const engine::ControllerHost* owner, const std::string* field, bool& warned) {
  // A bound node returns at once, so `owner` and `field` matter only when there is something to
  // warn about.
  if (node) return true;
  // `warned` lives with the calling object, so the warning comes once per field reference, not
  // once per call. The flag is set even when no engine was there to take the warning.
  if (!warned) {
    // The full label needs both pointers, and the owner's `info` and `node` must then be set as
    // well; otherwise a general phrase stands in.
    const std::string label = owner && field ? owner->info->name + "." + *field + "@" + owner->node->Path()
                                             : std::string("a scene reference");
    Warn("warning: " + label + " is not bound in the scene; using it does nothing");
    warned = true;
  }
  return false;
}

// Without an engine (a controller made outside a game) the store lasts as long as the process.
class MemoryStore : public engine::Store {
 public:
  void Set(const std::string& key, std::int32_t value) override { values_[key] = value; }
  std::int32_t Get(const std::string& key) const override {
    auto it = values_.find(key);
    // An unknown key reads as 0, the same as a stored 0; only Has tells the two apart.
    return it == values_.end() ? 0 : it->second;
  }
  bool Has(const std::string& key) const override { return values_.count(key) > 0; }
  void DeleteAll() override { values_.clear(); }
  // An empty string means success to PrefsStore::Save, and here there is nothing to write.
  std::string Flush() override { return {}; }
  bool HasPending() const override { return false; }

 private:
  std::map<std::string, std::int32_t> values_;
};

// The engine is looked up on every call, so values set before one is current stay in the memory
// store and are not carried over.
engine::Store& Store() {
  if (Engine* e = Engine::Current()) return e->prefs();
  static MemoryStore memory;
  return memory;
}

}  // namespace

void SceneObject::SetActive(bool active) {
  if (!Usable(node_, owner_, field_, warned_)) return;
  if (Engine* e = Engine::Current()) e->SetActive(*node_, active);
  else {
    // Touch comes before the write, here and in SetLocalPosition; keep that order when adding a
    // setter.
    node_->Touch();
    node_->active = active;
  }
}

// An unbound object reads as inactive, and the short circuit keeps the null node from being
// dereferenced.
bool SceneObject::activeSelf() const { return Usable(node_, owner_, field_, warned_) && node_->active; }

void UiRect::SetLocalPosition(Vector3 p) {
  if (!Usable(node_, owner_, field_, warned_)) return;
  node_->Touch();
  node_->position = p;
  // An engine may be current before it has a scene, so both are checked before the scene is told
  // of the move.
  if (Engine* e = Engine::Current(); e && e->scene()) e->scene()->Changed();
}

Vector3 UiRect::localPosition() const { return Usable(node_, owner_, field_, warned_) ? node_->position : Vector3{}; }

void SoundSet::Attach() { attached_ = true; }

void SoundSet::Play(int clip) {
  if (!attached_) {
    Warn("warning: " + owner_ + " played clip " + std::to_string(clip) + " before attaching its sound source");
    return;
  }
  // With three clips, 0 to 2 play while -1 and 3 only warn; an empty list refuses every number.
  if (clip < 0 || static_cast<std::size_t>(clip) >= clips_.size()) {
    Warn("warning: " + owner_ + " has no clip " + std::to_string(clip) + " (its list holds " +
         std::to_string(clips_.size()) + ")");
    return;
  }
  if (Engine* e = Engine::Current()) e->PlaySound(owner_, clip, clips_[static_cast<std::size_t>(clip)]);
}

namespace PrefsStore {
void SetInt(const std::string& key, std::int32_t value) { Store().Set(key, value); }
std::int32_t GetInt(const std::string& key) { return Store().Get(key); }
bool HasKey(const std::string& key) { return Store().Has(key); }
void Save() {
  std::string error = Store().Flush();
  // The game goes on with what it has; the player's progress stays in memory.
  if (!error.empty()) Warn(engine::SavingFailed(error));
}
void DeleteAll() { Store().DeleteAll(); }
void Reject(const std::string& key, std::int32_t safe) {
  // Reject answers with a line to report, or an empty one when there is nothing to say.
  if (std::string line = Store().Reject(key, safe); !line.empty()) Warn("warning: " + line);
}
}  // namespace PrefsStore

namespace Debug {
void Log(const std::string& line) {
  if (Engine* e = Engine::Current()) e->Log(line);
}
}  // namespace Debug

namespace GameSettings {
std::string Get(const std::string& key) {
  Engine* e = Engine::Current();
  return e ? e->settings().Get(key) : std::string();
}
}  // namespace GameSettings

namespace SceneManager {
void LoadScene(const std::string& name) {
  // This only files a request. The engine carries it out at the end of the frame, so the calling
  // handler still finishes in the old scene.
  if (Engine* e = Engine::Current()) e->RequestScene(name);
}
}  // namespace SceneManager

namespace Application {
RuntimePlatform platform() {
  Engine* e = Engine::Current();
  return e ? e->platform() : RuntimePlatform::Desktop;
}
void OpenURL(const std::string& url) {
  if (Engine* e = Engine::Current()) e->OpenUrl(url);
}
void Quit() {
  if (Engine* e = Engine::Current()) e->RequestQuit();
}
}  // namespace Application

namespace Input {
bool GetKeyDown(KeyCode key) {
  Engine* e = Engine::Current();
  // Only Escape can report true, through the engine's Back flag; every other key reads as not
  // pressed.
  return e && key == KeyCode::Escape && e->BackDown();
}
Vector3 mousePosition() {
  Engine* e = Engine::Current();
  engine::Vec2 p = e ? e->PointerScreen() : engine::Vec2{engine::kCanvasWidth / 2, engine::kCanvasHeight / 2};
  // The engine counts y from the top and the controllers count it from the bottom, so a pointer at
  // y = 0 is reported as kCanvasHeight. ScreenToWorldPoint undoes this flip, so the two must
  // change together.
  return {p.x, engine::kCanvasHeight - p.y, 0};
}
}  // namespace Input

namespace Camera {
Vector3 ScreenToWorldPoint(Vector3 s) {
  // The screen here has y up, as mousePosition reports it.
  engine::Vec2 c = engine::ScreenToCanvas({s.x, engine::kCanvasHeight - s.y});
  // z passes through untouched; only x and y are converted.
  return {c.x, c.y, s.z};
}
}  // namespace Camera
