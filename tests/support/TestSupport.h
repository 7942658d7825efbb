#pragma once
// A small game for tests: an engine with a store in memory (or on a file),
// a scene loaded from YAML text, and everything the game did recorded.

#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/ads/AdNetwork.h"
#include "platform/prefs/FilePrefsStore.h"
#include "platform/session/Session.h"

// Lets GoogleTest print positions in failure messages.
inline void PrintTo(const Vector3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

namespace testing_support {

struct Recorded : engine::Observer {
  std::vector<std::string> logs;
  std::vector<std::string> sounds;  // "Class@/path clip N"
  std::vector<std::string> scenes;
  std::vector<std::string> urls;
  int quits = 0;
  void OnLog(const std::string& l) override { logs.push_back(l); }
  void OnSound(const std::string& owner, int clip, const std::string&) override {
    sounds.push_back(owner + " clip " + std::to_string(clip));
  }
  void OnSceneStart(const std::string& n) override { scenes.push_back(n); }
  void OnUrl(const std::string& a) override { urls.push_back(a); }
  void OnQuit() override { ++quits; }
  // Warnings go where a front end puts them: standard error.
  void OnWarning(const std::string& line) override { std::cerr << line << "\n"; }
};

class TestGame {
 public:
  // A session of its own, with no autosave. An empty path keeps the store in memory. Settings come from the
  // shipped content/settings.yaml unless `settings` is given.
  explicit TestGame(std::string prefsPath = "");
  TestGame(std::string prefsPath, engine::Settings settings);

  // Loads a scene from YAML text; fails the current test on load errors.
  void Load(const std::string& yaml);
  // The same, returning the errors instead.
  std::vector<std::string> TryLoad(const std::string& yaml, const std::string& file = "test.yaml");
  // Loads a shipped scene by name (content/scenes/NAME.yaml).
  void LoadShipped(const std::string& name);

  engine::Node& Node(const std::string& path);  // fails the test when absent
  bool Active(const std::string& path) { return Node(path).active; }
  Vector3 Pos(const std::string& path) { return Node(path).position; }

  // The first controller of class C in scene order, or the one on `path`.
  template <class C>
  C& Get(const std::string& path = "") {
    return static_cast<C&>(Host(C::Info().name, path));
  }
  Controller& Host(const std::string& cls, const std::string& path);

  void Frames(int n = 1);
  // A tap at the centre of the object's rectangle, then one frame.
  void Tap(const std::string& path);

  // Log lines since the last call.
  std::vector<std::string> TakeLogs();

  // The test network; null with ads off.
  engine::TestAdNetwork* testAds() const { return session.testAds(); }

  Recorded seen;
  engine::Session session;
  engine::FilePrefsStore& prefs;
  engine::Engine* engine;

 private:
  std::size_t logsTaken_ = 0;
};

// Every class-level variable back to its class initial value.
void ResetRegistry();

// A whole file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// A controller under test on an object of its own: a child named after each
// field, and every field bound to its child.
struct FieldObjects {
  std::string name;  // the object, under the root
  std::string cls;
  std::vector<std::string> objects;  // at the origin
  std::vector<std::string> rects;    // UI rectangles, at `rectAt`
  std::string objectKeys = "";       // more keys for each object, as ", active: false"
  float rectAt = 7;                  // x and y: off every place a handler sets
  float rectSize = 100;
  std::string clips = "";            // "[a, b]"; none when empty
  std::string moreChildren = "";     // YAML lines under the object, indented 8
};
// The object as an entry of the root's children.
std::string ObjectWithFields(const FieldObjects& o);

}  // namespace testing_support
