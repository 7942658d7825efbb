#pragma once
// The scene tree: objects with an active flag, a local position, a size, a
// pivot, an optional drawable, mask, tap control, cover and animation.

#include "platform/core/Internal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Controller.h"
#include "platform/Vector3.h"

namespace engine {

struct Node;

struct Vec2 {
  float x = 0;
  float y = 0;
  bool operator==(const Vec2&) const = default;
};

// A plane map in canvas units, y up: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  Affine Then(const Affine& local) const;  // this * local
  bool AxisAligned() const;
  // The map back; the identity when this one flattens the plane (a zero scale).
  Affine Inverse() const;
  bool Invertible() const;
};

struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Color&) const = default;
};

// A byte each: every object holds them, and a scene has thousands.
enum class Shape : std::uint8_t { None, Rect, Ellipse, Polygon, Line, Text, Image };
enum class HAlign : std::uint8_t { Left, Center, Right };
enum class VAlign : std::uint8_t { Top, Middle, Bottom };

// What an object draws inside its own rectangle (size, pivot): the shape
// and its colours. A text, points and an image are in NodeExtra.
struct Drawable {
  Shape shape = Shape::None;
  Color fill{0, 0, 0, 0};
  Color stroke{0, 0, 0, 0};
  float strokeWidth = 0;
  float radius = 0;  // rounded corners of a rectangle
};

struct ControllerHost;

// One step of a tap control or an animation event.
struct Action {
  enum class Kind { Call, Show, Hide, Play, NextTextScale };
  Kind kind = Kind::Call;
  ControllerHost* target = nullptr;  // Call
  const HandlerInfo* handler = nullptr;
  Node* node = nullptr;  // Show, Hide
  SoundSet* sounds = nullptr;  // Play: the clip list of the nearest controller that has one
  int clip = 0;
  bool operator==(const Action&) const = default;
};

enum class Ease { Linear, In, Out, InOut, Step };
enum class Prop { X, Y, Alpha, Scale, ScaleX, ScaleY, Rotation };

struct Key {
  float time = 0;
  float value = 0;
  Ease ease = Ease::Linear;  // how the value moves from the previous key to this one
};

struct Track {
  Node* target = nullptr;
  Prop prop = Prop::X;
  std::vector<Key> keys;
  float Sample(float t) const;
};

struct AnimEvent {
  float time = 0;
  std::vector<Action> actions;
};

struct Animation {
  float length = 0;
  bool loop = false;
  std::vector<Track> tracks;
  std::vector<AnimEvent> events;  // sorted by time
  // Playback state.
  float time = 0;
  bool fresh = true;      // restarted and not yet advanced: events at 0 still due
  bool finished = false;
  std::uint64_t generation = 0;  // bumped on every restart
};

// A controller attached to an object, with what the engine needs to name it.
struct ControllerHost {
  const ClassInfo* info = nullptr;
  std::unique_ptr<Controller> controller;
  Node* node = nullptr;
  std::size_t order = 0;  // scene order
  std::string Label() const;  // "Class@/path"
};

// What only some objects have, kept out of the object itself: a scene has
// thousands, and most draw a plain shape and take no taps.
struct NodeExtra {
  // Drawn: a text in its style, the points of a polygon or line (relative
  // to the object's pivot point, in canvas units), an image.
  std::string text;
  float fontSize = 32;
  Color textColor{0, 0, 0, 255};
  HAlign align = HAlign::Center;
  VAlign valign = VAlign::Middle;
  bool wrap = false;
  bool bold = false;
  std::vector<Vec2> points;
  std::string image;  // path relative to the content folder

  std::vector<Action> tap;
  std::string label;    // the control's name where it shows no text of its own
  std::vector<ControllerHost*> controllers;
  // `shown_if`: at scene start, after the creation handlers, the own flag
  // becomes whether this class-level counter holds this value.
  const VarInfo* shownIfVar = nullptr;
  // `shown_while`: the same test, applied to the own flag at the end of
  // every frame.
  const VarInfo* shownWhileVar = nullptr;
  std::int32_t shownIfValue = 0, shownWhileValue = 0;

  bool operator==(const NodeExtra&) const = default;
};

// A value held out of line: absent until first written, read as the
// defaults while absent, copied as the value itself.
template <class T>
class OutOfLine {
 public:
  OutOfLine() = default;
  OutOfLine(const OutOfLine& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  OutOfLine& operator=(const OutOfLine& o) {
    if (!o.p_) p_.reset();
    else if (p_) *p_ = *o.p_;
    else p_ = std::make_unique<T>(*o.p_);
    return *this;
  }
  OutOfLine(OutOfLine&&) noexcept = default;
  OutOfLine& operator=(OutOfLine&&) noexcept = default;

  const T& operator*() const { return p_ ? *p_ : Defaults(); }
  const T* operator->() const { return &**this; }
  // Made on the first write.
  T& Edit() {
    if (!p_) p_ = std::make_unique<T>();
    return *p_;
  }
  bool held() const { return p_ != nullptr; }

 private:
  static const T& Defaults() {
    static const T defaults{};
    return defaults;
  }
  std::unique_ptr<T> p_;
};

// What an object is apart from its children and animation: plain values,
// copied from a scene's description into each instance of it. Play changes
// only the few that SetBackPlayed names, and only after Node::Touch; a
// reused instance sets back just those of the objects touched, so a new way
// for play to change a field belongs there too.
struct NodeData {
  std::string name;
  Node* parent = nullptr;

  Vector3 position;  // local, of the pivot point, relative to the parent's pivot point
  Vec2 size;
  Vec2 pivot{0.5f, 0.5f};
  float scaleX = 1, scaleY = 1;
  float alpha = 1;
  float rotation = 0;  // degrees, counter-clockwise

  Drawable drawable;
  bool active = true;
  bool hasSize = false;  // a UI element: has a rectangle of its own
  bool mask = false;   // clips the children to this object's rectangle
  bool cover = false;  // takes taps, calls nothing
  bool screenCover = false;  // a cover that takes every tap on the screen while shown
  bool isControl = false;
  bool back = false;  // closes what it belongs to (the desktop Escape key presses it)
  bool menu = false;  // what Escape presses when no back control is within reach
  bool reveal = false;  // a tap outlines every reachable control for a while (the H key's)
  // Written through `extra.Edit()`, which makes it for this object alone.
  OutOfLine<NodeExtra> extra;

  // Placement, worked out once per frame by Scene::Refresh for the objects
  // shown; read it through the scene, which keeps it current.
  std::uint64_t placedIn = 0;  // the walk that found the object shown
  std::size_t placedAt = 0;    // its index in that walk's list
  Affine world;          // own units (origin at the pivot point) to canvas units
  float worldAlpha = 1;  // alpha multiplied down the tree

  // Where the object was declared, for diagnostics.
  int line = 0;
  std::string_view file;  // an interned path

  // Back to `made`'s values where play may have moved them: the flag, the
  // pose, a text with marks filled in, the placement. What an instance binds
  // anew (taps, controllers) the set-back empties on its own.
  void SetBackPlayed(const NodeData& made) {
    active = made.active;
    position = made.position;
    scaleX = made.scaleX;
    scaleY = made.scaleY;
    alpha = made.alpha;
    rotation = made.rotation;
    if (extra->text != made.extra->text) extra.Edit().text = made.extra->text;
    world = made.world;
    worldAlpha = made.worldAlpha;
    placedIn = made.placedIn;
    placedAt = made.placedAt;
  }
};

// An instance's objects as the set-back of a reused one needs them: all of
// them in the description's order, what the scene's start looks at, and
// those play has touched since the instance was made or set back.
struct Played {
  const void* from = nullptr;  // the description they were made from
  std::vector<Node*> made;
  std::vector<Node*> texts, shownBy;  // as Scene's
  std::vector<Node*> touched;
  // An object made for the instance, in the description's order.
  void Note(Node& n);
};

struct Node : NodeData {
  std::vector<std::unique_ptr<Node>> children;
  std::unique_ptr<Animation> animation;

  // Play is about to change what SetBackPlayed or the animation's state
  // sets back: noted once, so that a reused instance visits only the
  // objects play touched. Every such write calls it first; one that does
  // not leaves the next instance different from a fresh one.
  void Touch() {
    if (touched) return;
    touched = true;
    if (played) played->touched.push_back(this);
  }
  // Set by the instance that made the object; null in a description.
  Played* played = nullptr;
  const Node* madeFrom = nullptr;  // its description's object
  bool touched = false;
  std::unique_ptr<Played> playedOwn;  // the root's: the instance's record

  // Own transform relative to the parent's pivot point: position, rotation, scale.
  Affine Local() const;

  std::string Path() const;
  // Whether a tap on it calls CLASS.HANDLER.
  bool Calls(std::string_view cls, std::string_view handler) const;
  bool ActiveInHierarchy() const;
};

inline void Played::Note(Node& n) {
  n.played = this;
  made.push_back(&n);
  if (!n.extra.held()) return;
  if (!n.extra->text.empty()) texts.push_back(&n);
  if (n.extra->shownIfVar || n.extra->shownWhileVar) shownBy.push_back(&n);
}

}  // namespace engine
