#pragma once
// A scene file read and expanded (includes, parameters, checks) into what
// its instances are made from. Never changed once made (but for where its
// objects are, below): one description serves every load of the scene until
// one of its files changes, and may be made on any thread. Controllers and
// references are made only when it is instantiated, on the game's thread.

#include "platform/core/Internal.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Node.h"
#include "platform/core/Tree.h"

namespace engine {

// `file` is an interned path: it outlives every description.
struct Where {
  std::string_view file;
  int line = 0;
};

// A path's object by its place in SceneDescription's order, found once per
// description: an instance takes its own object at that place. kNoObject
// when the scene has none there (each instance says so).
inline constexpr std::size_t kNoObject = static_cast<std::size_t>(-1);

// A reference to an object or a handler, resolved in each instance.
struct ActionSpec {
  Where at;
  Action::Kind kind = Action::Kind::Call;
  std::string cls, handler, onPath;  // Call
  std::string path;                  // Show, Hide
  int clip = 0;                      // Play: the clip list is found from the acting object up
  std::size_t found = kNoObject;     // the object at `onPath` (Call) or `path` (Show, Hide)
};

// An action, track or controller names its object by pointer while the file is read, then by its
// place in the order objects are made (SceneDescription::order).
struct ObjectRef {
  const Node* node = nullptr;
  std::size_t index = 0;
};

// The actions of an object's tap (`event` < 0) or of one of its animation's events.
struct ActionsSpec {
  ObjectRef on;
  int event = -1;
  std::vector<ActionSpec> refs;
};

struct TrackSpec {
  ObjectRef on;
  std::size_t track;  // in the object's animation
  std::string path;
  Where at;
  std::size_t found = kNoObject;
};

struct FieldSpec {
  std::string path;
  Where at;
  std::size_t found = kNoObject;
};

struct ControllerSpec {
  ObjectRef on;
  Where at;
  std::string cls;
  std::vector<std::pair<std::string, FieldSpec>> fields;
  std::optional<std::vector<std::string>> clips;
  Where clipsAt;
};

struct SceneDescription {
  std::string name;
  // The objects as read, with no tap actions, animation targets or
  // controllers yet; null when the file holds no scene (`objects` is then
  // 0), and for one read from the content pack once an instance has taken
  // them. Read it through Objects() on the game's thread.
  mutable std::unique_ptr<Node> root;
  // Objects refused (a name given twice): still instantiated, so that what
  // names them is checked and reported as for any other object.
  std::vector<std::unique_ptr<Node>> rejected;
  // Every object in the order an instance makes them: the root's tree
  // depth first, then each refused object's; and each refused object's parent.
  std::size_t objects = 0;
  std::vector<std::optional<std::size_t>> rejectedParents;
  std::vector<ActionsSpec> actions;
  std::vector<TrackSpec> tracks;
  std::vector<ControllerSpec> controllers;  // scene order
  // Every image named, relative to the content folder, with where.
  std::vector<std::pair<std::string, Where>> images;
  std::vector<std::string> errors;
  // Every file read, with the tree it was read from: the description holds
  // for as long as each file still parses to the same tree.
  std::vector<std::pair<std::string, std::shared_ptr<const Value>>> files;
  // Read from the content pack: the other files it was made from, by their text.
  std::vector<std::pair<std::string, FileHash>> hashed;
  bool cancelled = false;

  // Read from the content pack: its bytes, and what keeps them mapped.
  std::string_view packed;
  std::shared_ptr<const void> packedOwner;

  // The objects to copy, read again from the pack's bytes if an instance
  // took those read with the description; null when there are none.
  const Node* Objects() const;
  // A description from the pack hands the objects read with it to its first
  // instance, which then need not copy them; null for any other.
  std::unique_ptr<Node> TakeObjects() const;

 private:
  mutable std::mutex objectsMutex_;
  mutable bool taken_ = false;
};

// Reads a scene file's tree. `spread`: the root's children are read side by
// side on helper threads. `cancel`, when set, stops it early.
std::shared_ptr<const SceneDescription> DescribeScene(const std::shared_ptr<const Value>& tree,
                                                      const std::string& file, bool spread = false,
                                                      const std::atomic<bool>* cancel = nullptr);

// The description as the content pack holds it; none when it cannot be
// packed (errors, or a file outside the scene file's folder).
std::optional<std::string> EncodeScene(const SceneDescription& d, const std::string& file);
// The packed description of `file`, whose tree is `tree`. Null when a file it
// was made from has changed or what it names is gone, and, with `why` set,
// when the bytes are malformed. `cancel`, when set, stops it early (the
// description then says it was). Without `checkFiles` the files it was
// made from are taken as they are (for tests of the bytes alone). With
// `owner`, which keeps `bytes` alive, the description keeps them too, so
// that its first instance can take its objects (TakeObjects).
std::shared_ptr<const SceneDescription> DecodeScene(std::string_view bytes, const std::string& file,
                                                    const std::shared_ptr<const Value>& tree, std::string& why,
                                                    const std::atomic<bool>* cancel = nullptr,
                                                    bool checkFiles = true,
                                                    std::shared_ptr<const void> owner = nullptr);

// Whether the description was stopped, holds errors, or read a file that has changed since.
bool Stale(const SceneDescription& d);

}  // namespace engine
