/*
 * Turns the parsed value tree of one scene object into a Node, reporting mistakes with file and
 * line and carrying on where it can. ParseNode makes one pass over the keys through the kNodeKeys
 * table: simple keys write to the node at once, the rest are remembered in NodeKeys. FinishNode
 * then reads those in a fixed order, because they depend on the size, the name or the control
 * flag, which may stand anywhere in the object. Image paths, actions, track targets and
 * controllers are not looked up here but queued in d_ with their place in the file, while counter
 * tests are resolved against ClassRegistry at once.
 */
#include "platform/core/SceneReader.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/core/ClassRegistry.h"

namespace engine {

using namespace std::string_view_literals;

namespace {

// A name's entry in a table of names.
template <class E, std::size_t N>
std::optional<E> Lookup(const std::pair<std::string_view, E> (&table)[N], std::string_view name) {
  // The comparison is exact, case included, and the first match wins. The scan is linear, which
  // suits the handful of entries in the tables here.
  for (auto& [n, e] : table)
    if (n == name) return e;
  return std::nullopt;
}

// A test "CLASS.COUNTER == N" of the key `key`; nullopt with `error` set when
// the text is not one.
struct CounterTest {
  // Never null, and of kind Int, in a test that ReadCounterTest returns.
  const VarInfo* var = nullptr;
  std::int32_t value = 0;
};

// Every nullopt path sets `error` first, so it must point to a string; on success it is left as it
// was. With "Shop.Level == 3", eq is 11, left is "Shop.Level", dot is 4 and right is "3", giving
// class "Shop", counter "Level" and value 3.
std::optional<CounterTest> ReadCounterTest(const std::string& text, const char* key, std::string* error) {
  auto trim = [](std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
  };
  const std::size_t eq = text.find("==");
  // Without "==" eq is npos and left becomes the whole text; the test below turns that down before
  // eq + 2 is used, which would wrap round.
  const std::string_view left = trim(std::string_view(text).substr(0, std::min(eq, text.size())));
  const std::size_t dot = left.find('.');
  if (eq == std::string::npos || dot == std::string_view::npos) {
    *error = "expected \"CLASS.COUNTER == N\" in " + std::string(key) + ", got '" + text + "'";
    return std::nullopt;
  }
  const std::string_view right = trim(std::string_view(text).substr(eq + 2));
  CounterTest test;
  auto [end, ec] = std::from_chars(right.data(), right.data() + right.size(), test.value);
  // The number must reach the end of the text: "3x" parses as 3 but stops at the x and is refused.
  // from_chars also refuses a leading '+', and reports a value beyond 32 bits through ec.
  if (right.empty() || ec != std::errc() || end != right.data() + right.size()) {
    *error = std::string(key) + " needs a whole number after '==', got '" + std::string(right) + "'";
    return std::nullopt;
  }
  // The first dot splits the name, so "A.B.C" asks class "A" for a counter "B.C". Only the outer
  // spaces were trimmed; those around the dot stay part of the names and take part in the lookup.
  const std::string cls(left.substr(0, dot)), var(left.substr(dot + 1));
  const ClassInfo* info = ClassRegistry::Instance().Find(cls);
  if (!info) {
    *error = "unknown class " + cls;
    return std::nullopt;
  }
  test.var = info->FindVar(var);
  if (!test.var) {
    *error = "unknown counter " + cls + "." + var;
    return std::nullopt;
  }
  if (test.var->kind != VarKind::Int) {
    *error = cls + "." + var + " is not a whole-number counter";
    return std::nullopt;
  }
  return test;
}

}  // namespace

// What the key pass hands to FinishNode. The pointers refer to values in the parsed tree, not to
// copies, so the tree must stay in place until FinishNode returns; null means the key was absent.
struct SceneReader::NodeKeys {
  const Value *draw = nullptr, *tap = nullptr, *anim = nullptr, *controllers = nullptr, *children = nullptr;
  const Value* whileAt = nullptr;
  // Set once a name was read, even an empty one. This lets FinishNode tell an object without a
  // name from one whose name is bad.
  bool named = false;
};

// Each key an object may have. Those that need the whole object are only
// remembered here and read after the pass.
const SceneReader::NodeKey SceneReader::kNodeKeys[] = {
    {"name", [](SceneReader& r, const Value& v, Node& n, NodeKeys& k, const std::string& file) {
       // The comma joins both assignments under the one `if`, so `named` stays false when the
       // value is not a string.
       if (auto s = r.Scalar<std::string>(v, file, "a name")) n.name = std::move(*s), k.named = true;
     }},
    {"active", [](SceneReader& r, const Value& v, Node& n, NodeKeys&, const std::string& file) {
       if (auto b = r.Bool(v, file)) n.active = *b;
     }},
    {"pos", [](SceneReader& r, const Value& v, Node& n, NodeKeys&, const std::string& file) {
       // The third number is optional: [10, 20] gives a z of 0.
       if (auto p = r.Numbers(v, file, 2, 3, "a position [x, y] or [x, y, z]"))
         n.position = {(*p)[0], (*p)[1], p->size() > 2 ? (*p)[2] : 0.f};
     }},
    {"size", [](SceneReader& r, const Value& v, Node& n, NodeKeys&, const std::string& file) {
       if (auto p = r.Numbers(v, file, 2, 2, "a size [w, h]", 0, kFar)) {
         n.size = {(*p)[0], (*p)[1]};
         // Later checks ask hasSize and not the numbers, so it may be set only when a size was
         // really read.
         n.hasSize = true;
       }
     }},
    {"pivot", [](SceneReader& r, const Value& v, Node& n, NodeKeys&, const std::string& file) {
       if (auto p = r.Numbers(v, file, 2, 2, "a pivot [px, py]", -100, 100)) n.pivot = {(*p)[0], (*p)[1]};
     }},
    {"scale", [](SceneReader& r, const Value& v, Node& n, NodeKeys&, const std::string& file) {
       // A single number sets both axes: 2 gives 2 and 2, while [2, -1] sets them apart. Negative
       // factors are within the range.
       if (v.IsList()) {
         if (auto p = r.Numbers(v, file, 2, 2, "a scale s or [sx, sy]", -1000, 1000))
           n.scaleX = (*p)[0], n.scaleY = (*p)[1];
       } else if (auto f = r.Number(v, file, "a scale s or [sx, sy]", -1000, 1000)) {
         n.scaleX = n.scaleY = *f;
       }
     }},
    {"alpha", [](SceneReader& r, const Value& v, Node& n, NodeKeys&, const std::string& file) {
       if (auto f = r.Number(v, file, "an alpha", 0, 1)) n.alpha = *f;
     }},
    {"rotation", [](SceneReader& r, const Value& v, Node& n, NodeKeys&, const std::string& file) {
       if (auto f = r.Number(v, file, "a rotation in degrees", -kFar, kFar)) n.rotation = *f;
     }},
    {"mask", [](SceneReader& r, const Value& v, Node& n, NodeKeys&, const std::string& file) {
       if (auto b = r.Bool(v, file)) n.mask = *b;
     }},
    {"cover", [](SceneReader& r, const Value& v, Node& n, NodeKeys&, const std::string& file) {
       r.ParseCover(v, n, file);
     }},
    {"back", [](SceneReader& r, const Value& v, Node& n, NodeKeys&, const std::string& file) {
       if (auto b = r.Bool(v, file)) n.back = *b;
     }},
    {"menu", [](SceneReader& r, const Value& v, Node& n, NodeKeys&, const std::string& file) {
       if (auto b = r.Bool(v, file)) n.menu = *b;
     }},
    {"reveal", [](SceneReader& r, const Value& v, Node& n, NodeKeys&, const std::string& file) {
       if (auto b = r.Bool(v, file)) n.reveal = *b;
     }},
    {"label", [](SceneReader& r, const Value& v, Node& n, NodeKeys&, const std::string& file) {
       // Edit() is called only once a string is in hand, so a bad label does not touch the
       // object's extra data.
       if (auto s = r.Scalar<std::string>(v, file, "a label")) n.extra.Edit().label = std::move(*s);
     }},
    {"shown_if", [](SceneReader& r, const Value& v, Node& n, NodeKeys&, const std::string& file) {
       // Resolved during the pass, unlike shown_while, so that ParseShownWhile finds the outcome
       // in shownIfVar whichever key came first.
       if (auto t = r.Scalar<std::string>(v, file, "a test \"CLASS.COUNTER == N\""))
         r.ParseShownIf(*t, n, {file, v.line});
     }},
    {"shown_while", [](SceneReader&, const Value& v, Node&, NodeKeys& k, const std::string&) { k.whileAt = &v; }},
    {"draw", [](SceneReader&, const Value& v, Node&, NodeKeys& k, const std::string&) { k.draw = &v; }},
    {"tap", [](SceneReader&, const Value& v, Node&, NodeKeys& k, const std::string&) { k.tap = &v; }},
    {"anim", [](SceneReader&, const Value& v, Node&, NodeKeys& k, const std::string&) { k.anim = &v; }},
    {"controllers", [](SceneReader&, const Value& v, Node&, NodeKeys& k, const std::string&) { k.controllers = &v; }},
    {"children", [](SceneReader&, const Value& v, Node&, NodeKeys& k, const std::string&) { k.children = &v; }},
};

// False means the object itself is unusable: not a mapping, or a missing or bad name. A mistake
// inside a single key is reported but still gives true, so one reading can report many mistakes.
bool SceneReader::ParseNode(const Value& y, Node& n, const std::string& file, bool isRoot) {
  // The place is noted before any return, so a refused node carries it too.
  n.file = file;
  n.line = Line(y);
  if (!y.IsMap()) {
    Error({file, Line(y)}, "an object must be a mapping");
    return false;
  }
  // One pass over the keys; what needs the whole object comes after.
  NodeKeys keys;
  ForKeys(y, file, [&](std::string_view key, const Value& k, const Value& v) {
    // An unknown key is reported at the line of the key, and the pass goes on to the next one.
    auto it = std::find_if(std::begin(kNodeKeys), std::end(kNodeKeys), [&](const NodeKey& e) { return e.name == key; });
    if (it != std::end(kNodeKeys)) it->read(*this, v, n, keys, file);
    else Error({file, Line(k)}, "unknown key '" + std::string(key) + "'");
  });
  return FinishNode(y, n, keys, file, isRoot);
}

// What needs the whole object, in the order its errors are reported.
bool SceneReader::FinishNode(const Value& y, Node& n, const NodeKeys& keys, const std::string& file, bool isRoot) {
  // The root may go without a name, and the name it has is not checked. For other objects both
  // refusals come before anything is queued in d_, so no queued entry refers to a node that was
  // turned down.
  if (!keys.named && !isRoot) {
    Error({file, Line(y)}, "an object needs a 'name'");
    return false;
  }
  if (!isRoot && (n.name.empty() || n.name.find_first_of("/@ ") != std::string::npos)) {
    Error({file, Line(y)}, "bad object name '" + n.name + "' (no '/', '@' or spaces)");
    return false;
  }
  // Waits until after the pass because ParseDraw asks hasSize, and 'size' may be written below
  // 'draw'.
  if (keys.draw) ParseDraw(*keys.draw, n, file);
  if (keys.tap) {
    // The key alone makes a control, even when its action list turns out bad; the label and size
    // checks below rely on the flag being settled.
    n.isControl = true;
    // The -1 marks the actions as the tap's own; ParseEvents passes an index of 0 or more instead.
    ParseActions(*keys.tap, n, -1, file);
  }
  // Asks for the 'tap' key and not for isControl: 'reveal' makes a control without a tap, but does
  // not entitle it to 'back' or 'menu'.
  if (n.back && !keys.tap) Error({file, Line(y)}, "'back' marks a control; '" + n.name + "' has no 'tap'");
  if (n.menu && !keys.tap) Error({file, Line(y)}, "'menu' marks a control; '" + n.name + "' has no 'tap'");
  // The reveal is the engine's own answer: such a control needs no actions.
  if (n.reveal) n.isControl = true;
  // Must follow both the tap and the reveal, since either one allows a label.
  if (!n.extra->label.empty() && !n.isControl) Error({file, Line(y)}, "'label' names a control; '" + n.name + "' has no 'tap'");
  // After every key: the two tests exclude each other in either order.
  if (keys.whileAt) ParseShownWhile(*keys.whileAt, n, file);
  // `cover: screen` without a size is reported too, because ParseCover sets `cover` along with
  // screenCover.
  if ((n.isControl || n.cover || n.mask) && !n.hasSize)
    Error({file, Line(y)}, "'" + n.name + "' is a control, cover or mask and needs a 'size'");
  if (keys.anim) ParseAnim(*keys.anim, n, file);
  if (keys.controllers) ParseControllers(*keys.controllers, n, file);
  // Children come last, so an object's own mistakes are reported before those of the objects under
  // it.
  if (keys.children) ParseChildren(*keys.children, n, file);
  return true;
}

void SceneReader::ParseShownWhile(const Value& v, Node& n, const std::string& file) {
  const Where at{file, v.line};
  std::string error;
  // Looks at the resolved counter, not at the key. A shown_if that failed to parse left it null,
  // so shown_while is then read as usual and no clash is reported.
  if (n.extra->shownIfVar) {
    Error(at, "'" + n.name + "' has both shown_if and shown_while; give it one");
  } else if (auto t = Scalar<std::string>(v, file, "a test \"CLASS.COUNTER == N\"")) {
    if (auto test = ReadCounterTest(*t, "shown_while", &error)) {
      // Edited only after the whole test was read, so the counter and its value are set together
      // or not at all.
      NodeExtra& x = n.extra.Edit();
      x.shownWhileVar = test->var;
      x.shownWhileValue = test->value;
    } else {
      Error(at, error);
    }
  }
}

// `screen`: while shown it takes every tap, wherever it falls.
void SceneReader::ParseCover(const Value& v, Node& n, const std::string& file) {
  // Kept in a variable because Scalar is handed its c_str(), which must stay valid through the
  // call; the error below uses the same words.
  const std::string words = std::string("screen, or ") + kBoolWords;
  if (auto t = Scalar<std::string>(v, file, words.c_str())) {
    // "screen" sets both flags, while a word for true sets `cover` alone.
    if (*t == "screen") n.cover = n.screenCover = true;
    else if (auto b = ParseBool(*t)) n.cover = *b;
    else Error({file, v.line}, "expected " + words + ", got '" + *t + "'");
  }
}

// "CLASS.COUNTER == N": a class-level integer counter and a value.
void SceneReader::ParseShownIf(const std::string& text, Node& n, const Where& at) {
  std::string error;
  if (auto test = ReadCounterTest(text, "shown_if", &error)) {
    NodeExtra& x = n.extra.Edit();
    x.shownIfVar = test->var;
    x.shownIfValue = test->value;
  } else {
    Error(at, error);
  }
}

// Keys are stored as they come, in any order, whatever the shape. What the shape requires is
// checked after the pass, when the shape, the points and the image are all known.
void SceneReader::ParseDraw(const Value& d, Node& n, const std::string& file) {
  if (!d.IsMap()) {
    Error({file, Line(d)}, "'draw' must be a mapping with a 'shape'");
    return;
  }
  static constexpr std::pair<std::string_view, Shape> kShapes[] = {
      {"rect", Shape::Rect}, {"ellipse", Shape::Ellipse}, {"polygon", Shape::Polygon},
      {"line", Shape::Line}, {"text", Shape::Text},       {"image", Shape::Image}};
  Drawable& dr = n.drawable;
  // Made only for an object that has any of it.
  auto x = [&n]() -> NodeExtra& { return n.extra.Edit(); };
  // Stays empty when no shape was read. No entry of kShapes is empty, so a missing shape and a
  // misspelt one end in the same error below.
  std::string shape;
  ForKeys(d, file, [&](std::string_view key, const Value& k, const Value& v) {
    if (key == "shape"sv) {
      if (auto s = Scalar<std::string>(v, file, "a shape")) shape = *s;
    } else if (key == "fill"sv) {
      if (auto c = ParseColor(v, file)) dr.fill = *c;
    } else if (key == "stroke"sv) {
      if (auto c = ParseColor(v, file)) dr.stroke = *c;
    } else if (key == "color"sv) {
      // The text colour goes to the extra data, while fill and stroke sit in the drawable itself.
      if (auto c = ParseColor(v, file)) x().textColor = *c;
    } else if (key == "width"sv) {
      if (auto f = Number(v, file, "a line width", 0, 1000)) dr.strokeWidth = *f;
    } else if (key == "radius"sv) {
      if (auto f = Number(v, file, "a corner radius", 0, kFar)) dr.radius = *f;
    } else if (key == "font"sv) {
      if (auto f = Number(v, file, "a font size", 1, 1000)) x().fontSize = *f;
    } else if (key == "text"sv) {
      if (auto s = Scalar<std::string>(v, file, "a text")) x().text = *s;
    } else if (key == "wrap"sv) {
      if (auto b = Bool(v, file)) x().wrap = *b;
    } else if (key == "bold"sv) {
      if (auto b = Bool(v, file)) x().bold = *b;
    } else if (key == "image"sv) {
      if (auto s = Scalar<std::string>(v, file, "an image path")) {
        x().image = *s;
        // Queued with its line as well as stored in the node, so that a later step can still name
        // the place in the scene file.
        d_->images.push_back({*s, {file, Line(v)}});
      }
    } else if (key == "align"sv) {
      auto s = Scalar<std::string>(v, file, "left, center or right");
      if (s && *s == "left") x().align = HAlign::Left;
      else if (s && *s == "center") x().align = HAlign::Center;
      else if (s && *s == "right") x().align = HAlign::Right;
      else if (s) Error({file, Line(v)}, "align is left, center or right, got '" + *s + "'");
    } else if (key == "valign"sv) {
      auto s = Scalar<std::string>(v, file, "top, middle or bottom");
      if (s && *s == "top") x().valign = VAlign::Top;
      else if (s && *s == "middle") x().valign = VAlign::Middle;
      else if (s && *s == "bottom") x().valign = VAlign::Bottom;
      else if (s) Error({file, Line(v)}, "valign is top, middle or bottom, got '" + *s + "'");
    } else if (key == "points"sv) {
      // A bad point is left out and the others are kept, so [[0, 0], [5]] counts as one point and
      // also fails the minimum of two below.
      if (!v.IsList()) Error({file, Line(v)}, "points must be a list of [x, y]");
      else
        for (auto& p : v.items)
          if (auto xy = Numbers(p, file, 2, 2, "a point [x, y]")) x().points.push_back({(*xy)[0], (*xy)[1]});
    } else {
      Error({file, Line(k)}, "unknown drawing key '" + std::string(key) + "'");
    }
  });
  auto found = Lookup(kShapes, shape);
  if (!found) {
    Error({file, Line(d)}, "'draw' needs a shape: rect, ellipse, polygon, line, text or image");
    return;
  }
  dr.shape = *found;
  // Polygons and lines bring their own points and need no size. The other four shapes are laid out
  // in the object's rectangle, so they do.
  bool needsPoints = dr.shape == Shape::Polygon || dr.shape == Shape::Line;
  if (needsPoints && n.extra->points.size() < 2) Error({file, Line(d)}, "a polygon or line needs at least two points");
  if (!needsPoints && !n.hasSize) Error({file, Line(d)}, "a " + shape + " fills the object's rectangle and needs a 'size'");
  if (dr.shape == Shape::Image && n.extra->image.empty()) Error({file, Line(d)}, "an image needs 'image: PATH'");
}

// `owner` is the object whose tap (`event` < 0) or animation event runs the actions.
void SceneReader::ParseActions(const Value& list, const Node& owner, int event, const std::string& file) {
  // Filled here and queued as a whole at the end. It is made from the owner's address, so the node
  // has to stay where it is for as long as the entry refers to it.
  ActionsSpec pending{{&owner}, event, {}};
  if (!list.IsList()) {
    Error({file, Line(list)}, "expected a list of actions");
    return;
  }
  static const char* kForms = "expected an action Class.Handler[@PATH], show: PATH, hide: PATH, play: CLIP or text_scale: next";
  for (auto& a : list.items) {
    // Fresh for each item: every `continue` below drops a half-read action without a trace in the
    // queue, and the items after it are still read.
    ActionSpec s;
    s.at = {file, Line(a)};
    if (a.IsScalar()) {
      const std::string text(a.text);
      auto at = text.find('@');
      // The path is cut off before the dot is looked for, so a dot in the path cannot split the
      // call. "Shop.Buy@Hall/Door" has at = 8 and dot = 4, giving class "Shop", handler "Buy" and
      // path "Hall/Door".
      std::string call = text.substr(0, at);
      if (at != std::string::npos) s.onPath = text.substr(at + 1);
      auto dot = call.find('.');
      // Both halves must have text: "Shop", ".Buy" and "Shop." are all refused.
      if (dot == std::string::npos || dot == 0 || dot + 1 == call.size()) {
        Error(s.at, std::string(kForms) + "; got '" + text + "'");
        continue;
      }
      // Kept as plain text; neither the class nor the handler is looked up here.
      s.cls = call.substr(0, dot);
      s.handler = call.substr(dot + 1);
    } else if (a.IsMap() && a.size() == 1 && a.keys[0].IsScalar() &&
               (a.keys[0].text == "show" || a.keys[0].text == "hide")) {
      s.kind = a.keys[0].text == "show" ? Action::Kind::Show : Action::Kind::Hide;
      auto p = Scalar<std::string>(a.items[0], file, "an object path");
      if (!p) continue;
      s.path = *p;
    } else if (a.IsMap() && a.size() == 1 && a.keys[0].IsScalar() && a.keys[0].text == "play") {
      s.kind = Action::Kind::Play;
      auto n = Scalar<int>(a.items[0], file, "a clip number 0, 1, ...");
      if (!n) continue;
      if (*n < 0) {
        Error(s.at, "a clip number cannot be negative");
        continue;
      }
      s.clip = *n;
    } else if (a.IsMap() && a.size() == 1 && a.keys[0].IsScalar() && a.keys[0].text == "text_scale") {
      s.kind = Action::Kind::NextTextScale;
      if (!a.items[0].IsScalar() || a.items[0].text != "next") {
        Error(s.at, "text_scale: takes next (the next text size)");
        continue;
      }
    } else {
      Error(s.at, kForms);
      continue;
    }
    pending.refs.push_back(std::move(s));
  }
  d_->actions.push_back(std::move(pending));
}

void SceneReader::ParseAnim(const Value& y, Node& n, const std::string& file) {
  if (!y.IsMap()) {
    Error({file, Line(y)}, "'anim' must be a mapping");
    return;
  }
  // This pass only catches unknown keys. The values are fetched by name afterwards, because they
  // must be read in a fixed order whatever the order in the file.
  ForKeys(y, file, [&](std::string_view key, const Value& k, const Value&) {
    if (key != "length"sv && key != "loop"sv && key != "tracks"sv && key != "events"sv)
      Error({file, Line(k)}, "unknown animation key '" + std::string(key) + "'");
  });
  auto a = std::make_unique<Animation>();
  const Value* length = y.Find("length");
  // A missing length and an unreadable one both arrive as nullopt and share one error. The length
  // has to be set before ParseEvents, which holds each event's time against it.
  if (auto f = length ? Number(*length, file, "a length in seconds", 0, 3600) : std::nullopt) a->length = *f;
  else Error({file, Line(y)}, "an animation needs a 'length' in seconds");
  if (a->length < 0) Error({file, Line(y)}, "an animation's length cannot be negative");
  if (const Value* loop = y.Find("loop"))
    if (auto b = Bool(*loop, file)) a->loop = *b;
  if (const Value* tracks = y.Find("tracks")) {
    if (!tracks->IsList()) Error({file, Line(*tracks)}, "'tracks' must be a list of tracks");
    a->tracks.reserve(tracks->items.size());
    for (auto& t : tracks->items) ParseTrack(t, n, *a, file);
  }
  if (const Value* events = y.Find("events")) ParseEvents(*events, n, *a, file);
  // Handed over last, once tracks and events are filled in. It happens even after errors inside
  // them, so only an 'anim' that is not a mapping leaves the node without one.
  n.animation = std::move(a);
}

void SceneReader::ParseTrack(const Value& t, Node& n, Animation& a, const std::string& file) {
  if (!t.IsMap()) {
    Error({file, Line(t)}, "a track is a mapping with prop and keys");
    return;
  }
  Track tr;
  static constexpr std::pair<std::string_view, Prop> kProps[] = {
      {"x", Prop::X},           {"y", Prop::Y},           {"alpha", Prop::Alpha},      {"scale", Prop::Scale},
      {"scalex", Prop::ScaleX}, {"scaley", Prop::ScaleY}, {"rotation", Prop::Rotation}};
  const Value* propV = t.Find("prop");
  auto name = propV ? Scalar<std::string>(*propV, file, "a property") : std::nullopt;
  auto prop = name ? Lookup(kProps, *name) : std::nullopt;
  if (!prop) {
    Error({file, Line(t)}, "a track's prop is x, y, alpha, scale, scalex, scaley or rotation");
    return;
  }
  tr.prop = *prop;
  const Value* keys = t.Find("keys");
  if (!keys || !keys->IsList() || keys->size() == 0) {
    Error({file, Line(t)}, "a track needs keys: [[time, value], ...]");
    return;
  }
  // A key that cannot be read is skipped and the track goes on with the others.
  for (auto& k : keys->items) {
    if (!k.IsList() || k.size() < 2 || k.size() > 3) {
      Error({file, Line(k)}, "a key is [time, value] or [time, value, ease]");
      continue;
    }
    Key key;
    auto tm = Number(k.items[0], file, "a key time", 0, 3600);
    auto v = Number(k.items[1], file, "a key value", -kFar, kFar);
    if (!tm || !v) continue;
    key.time = *tm;
    key.value = *v;
    if (k.size() == 3) {
      static constexpr std::pair<std::string_view, Ease> kEase[] = {
          {"linear", Ease::Linear}, {"in", Ease::In},     {"out", Ease::Out},
          {"inout", Ease::InOut},   {"step", Ease::Step}};
      auto e = Scalar<std::string>(k.items[2], file, "an ease");
      auto ease = e ? Lookup(kEase, *e) : std::nullopt;
      // The key is still kept after this error, with the ease it was made with.
      if (!ease) Error({file, Line(k)}, "ease is linear, in, out, inout or step");
      else key.ease = *ease;
    }
    // Compared with the last key kept. Equal times pass, so 0, 0.5, 0.5 is in order, while 0.4
    // after 0.5 is reported.
    if (!tr.keys.empty() && key.time < tr.keys.back().time) Error({file, Line(k)}, "keys must be in time order");
    tr.keys.push_back(key);
  }
  a.tracks.push_back(tr);
  if (const Value* target = t.Find("target"))
    if (auto p = Scalar<std::string>(*target, file, "an object path"))
      d_->tracks.push_back({{&n}, a.tracks.size() - 1, *p, {file, Line(t)}});
}

void SceneReader::ParseEvents(const Value& events, Node& n, Animation& a, const std::string& file) {
  if (!events.IsList()) Error({file, Line(events)}, "'events' must be a list of { at: SECONDS, do: [actions] }");
  // Times and actions are gathered first and the actions parsed only after sorting, because
  // ParseActions records the index an event ends up with. Events at 2 and 0.5 seconds get the
  // indices 1 and 0.
  std::vector<std::pair<float, const Value*>> evs;
  for (auto& e : events.items) {
    const Value* atV = e.IsMap() ? e.Find("at") : nullptr;
    const Value* what = e.IsMap() ? e.Find("do") : nullptr;
    auto at = atV ? Scalar<float>(*atV, file, "a time") : std::nullopt;
    if (!at || !what) {
      Error({file, Line(e)}, "an event is { at: SECONDS, do: [actions] }");
      continue;
    }
    // The event is kept all the same, so its actions are checked too.
    if (*at < 0 || *at > a.length) Error({file, Line(e)}, "an event's time must lie within the animation");
    evs.push_back({*at, what});
  }
  // Stable, so events at the same time keep the order they have in the file.
  std::stable_sort(evs.begin(), evs.end(), [](auto& l, auto& r) { return l.first < r.first; });
  // Sized to the sorted list, so that a.events[i] and the index given to ParseActions mean the
  // same event.
  a.events.resize(evs.size());
  for (std::size_t i = 0; i < evs.size(); ++i) {
    a.events[i].time = evs[i].first;
    ParseActions(*evs[i].second, n, static_cast<int>(i), file);
  }
}

void SceneReader::ParseControllers(const Value& list, Node& n, const std::string& file) {
  if (!list.IsList()) {
    Error({file, Line(list)}, "'controllers' must be a list");
    return;
  }
  for (auto& c : list.items) {
    // Built from the node's address and the line of the list item; the rest is filled in below
    // before it is queued.
    ControllerSpec s{{&n}, {file, Line(c)}, {}, {}, {}, {}};
    const Value* cls = c.IsMap() ? c.Find("class") : nullptr;
    if (!cls) {
      Error(s.at, "a controller is { class: NAME, fields: {...}, clips: [...] }");
      continue;
    }
    // Unknown keys are reported but do not stop the controller from being read.
    ForKeys(c, file, [&](std::string_view key, const Value& k, const Value&) {
      if (key != "class"sv && key != "fields"sv && key != "clips"sv)
        Error({file, Line(k)}, "unknown controller key '" + std::string(key) + "'");
    });
    if (auto name = Scalar<std::string>(*cls, file, "a class name")) s.cls = *name;
    if (const Value* fields = c.Find("fields")) {
      if (!fields->IsMap()) Error({file, Line(*fields)}, "'fields' maps field names to object paths");
      else
        ForKeys(*fields, file, [&](std::string_view key, const Value& k, const Value& v) {
          // Each path is kept with the line of its own field, so a later error can point there
          // rather than at the controller.
          if (auto p = Scalar<std::string>(v, file, "an object path")) s.fields.push_back({std::string(key), {*p, {file, Line(k)}}});
        });
    }
    if (const Value* clipsV = c.Find("clips")) {
      // This place and the clip list are set only when the key is present.
      s.clipsAt = {file, Line(*clipsV)};
      std::vector<std::string> clips;
      if (!clipsV->IsList()) Error(s.clipsAt, "'clips' is a list of clip names");
      else
        for (auto& k : clipsV->items)
          if (auto name = Scalar<std::string>(k, file, "a clip name")) clips.push_back(*name);
      s.clips = std::move(clips);
    }
    d_->controllers.push_back(std::move(s));
  }
}
}  // namespace engine
