/*
 * Runs a text script against a game session, one command a line, and turns the outcome into an
 * exit status. Run reads the lines and hands each to RunLine, which splits it into words and lets
 * a short-lived ScriptLine find the command in a table and carry it out. Commands that take game
 * time go through ScriptRunner::Frames, which steps the engine frame by frame. What must outlast a
 * line (pointer position, ad failures, log mark) is kept in the runner. A failed expectation is
 * printed and the script goes on; a ScriptError ends it.
 */
#include "platform/headless/ScriptRunner.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "platform/Numbers.h"
#include "platform/ads/AdNetwork.h"
#include "platform/core/Binder.h"
#include "platform/core/ClassRegistry.h"

namespace engine {

namespace {

// Control bytes of a script word shown as \xHH, so that an error stays one
// readable line and a NUL cannot cut it short.
std::string Escape(const std::string& text) {
  // Only bytes below 0x20 and 0x7f are rewritten, so UTF-8 text passes through unchanged. The byte
  // 0x1b becomes \x1b: 0x1b >> 4 is 1, and 0x1b & 15 is 11, the digit b.
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// Thrown through a line when the run is to stop (StopWhen).
struct Stopped {};

// A bad line: the run stops with exit 2.
struct ScriptError : std::runtime_error {
  explicit ScriptError(const std::string& what) : std::runtime_error(Escape(what)) {}
};

// Cuts a line at white space. A quote opens a text only at the start of a word and runs to the
// next quote, with no way to write a quote inside it. So "a b"c gives the two words "a b" and c,
// while x"a b" splits at its space.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    std::string w;
    if (line[i] == '"') {
      auto end = line.find('"', i + 1);
      if (end == std::string::npos) throw ScriptError("unterminated quote");
      w = line.substr(i, end - i + 1);  // keeps the quotes: a text value
      i = end + 1;
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) w += line[i++];
    }
    words.push_back(w);
  }
  return words;
}

// Strips one pair of enclosing quotes and returns other words as they are. The size test keeps a
// lone quote character from counting as both its own opening and closing quote.
std::string Unquote(const std::string& w) {
  return w.size() >= 2 && w.front() == '"' && w.back() == '"' ? w.substr(1, w.size() - 2) : w;
}

double Real(const std::string& w) {
  const std::optional<double> v = Numbers::ParseDouble(w);
  if (!v) throw ScriptError("'" + w + "' is not a number");
  return *v;
}

// Coordinates: finite as the engine's floats, not only as doubles.
float Number(const std::string& w) {
  double v = Real(w);
  // The bound is inclusive: 1e9 itself is accepted, on either side of zero.
  if (std::fabs(v) > 1e9) throw ScriptError("'" + w + "' is out of range for a coordinate");
  return static_cast<float>(v);
}

// Takes the whole word or nothing: 12x stops from_chars before the end, 3000000000 overflows, and
// +5 fails because from_chars accepts no plus sign.
std::int32_t Int32(const std::string& w) {
  std::int32_t v = 0;
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc() || p != w.data() + w.size() || w.empty())
    throw ScriptError("'" + w + "' is not a 32-bit integer");
  return v;
}

std::string Fmt(float v) {
  if (std::fabs(v - std::round(v)) < 1e-4f) return std::to_string(static_cast<long>(std::lround(v)));
  std::ostringstream s;
  s << v;
  return s.str();
}

}  // namespace

// Members are initialised in the order the header declares them, not the order written here:
// ownTranscript_ has to be declared before ownSession_, which takes a reference to it, and both
// before the two references bound to them.
ScriptRunner::ScriptRunner(Settings settings, std::string prefsPath, std::ostream& out, Observer* forward)
    : ownTranscript_(std::make_unique<Transcript>(out, forward)),
      // Scripts see only the game's own flush points unless a test turns autosave on.
      ownSession_(std::make_unique<Session>(std::move(settings), std::move(prefsPath), *ownTranscript_, 0)),
      session_(*ownSession_), transcript_(*ownTranscript_) {}

// Works on a session and transcript that belong to the caller. Both are held by reference, so they
// must outlive the runner.
ScriptRunner::ScriptRunner(Session& session, Transcript& transcript) : session_(session), transcript_(transcript) {}

ScriptRunner::~ScriptRunner() = default;

// The ad failures are replayed in the order the script gave them, after the session has restarted.
// The pointer position and the log mark are left as they were.
void ScriptRunner::Restart() {
  session_.Restart();
  // The test network's failures are the network's, not the process's: they outlive a restart.
  if (TestAdNetwork* ads = session_.testAds())
    for (const std::string& what : adsFailures_) {
      // The list mixes the word unsupported with failure names that ScriptLine::Ads has already
      // checked, so the two are told apart by their text.
      if (what == "unsupported") ads->Unsupported();
      else ads->Fail(what);
    }
}

// Steps the game n frames, with the given input on the first frame only; with n at 0 that input is
// dropped. The checks come before each frame, so a game that quits on the last one fails no
// command here, while one that quits on frame 3 of 5 fails at frame 4.
void ScriptRunner::Frames(int n, FrameInput first) {
  for (int i = 0; i < n; ++i) {
    // Asked before every frame, so a long wait can be cut short. Stopped is no ScriptError and so
    // passes RunLine's handler on its way to Run.
    if (stop_ && stop_()) throw Stopped{};
    Engine* e = engine();
    if (!e || e->quitRequested()) throw ScriptError("the game has quit; only 'restart' can follow");
    FrameInput in = i == 0 ? first : FrameInput{};
    // A frame with no pointer of its own gets the remembered one. A tap moves the remembered
    // pointer afterwards, so it counts from the next frame on.
    if (!in.pointer) in.pointer = pointer_;
    if (!in.taps.empty()) pointer_ = in.taps.back();
    driver_(*e, in);
    session_.Tick(e->time());
    if (!e->fatalErrors().empty()) throw ScriptError("the requested scene could not be started");
  }
}

// One line of a script, carried out against the runner.
class ScriptLine {
 public:
  ScriptLine(ScriptRunner& r, int line, std::vector<std::string> w) : r_(r), line_(line), w_(std::move(w)) {}

  // Returns false when an expectation failed.
  bool Run();

 private:
  // A command: its name, the words it takes (the name included) and its
  // usage, and what it does; false when an expectation failed.
  struct Command {
    const char* name;
    std::size_t least, most;
    const char* usage;
    bool (ScriptLine::*run)();
  };
  static const Command kCommands[];

  bool Scene();
  bool Frames();
  bool Wait();
  bool Tap();
  bool TapXY();
  bool Pointer();
  bool Back();
  bool Key();
  bool Controls();
  bool Ads();
  bool Press();
  bool Call();
  bool Set();
  bool Get();
  bool Dump();
  bool Prefs();
  bool Active();
  bool Pos();
  bool Restart();
  bool Expect();
  bool ExpectLog();

  // The gate for commands that need a running game. Get, Set and Dump use only the class registry
  // and do not come through here, so they need no engine.
  Engine& E() {
    Engine* e = r_.engine();
    if (!e || e->quitRequested()) throw ScriptError("the game has quit; only 'restart' can follow");
    return *e;
  }
  // The type is written engine::Scene because inside this class plain Scene names the command's
  // method.
  engine::Scene& S() {
    if (!E().scene()) throw ScriptError("no scene is loaded");
    return *E().scene();
  }
  // The scene only looked at: a look-up that changes nothing keeps the placement.
  const engine::Scene& Look() { return S(); }
  std::ostream& Out() { return r_.transcript_.out(); }
  // Splits at the first dot, so A.b.c means class A and name b.c. Only the class is checked; the
  // caller looks the name up as a variable, handler or field.
  std::pair<const ClassInfo*, std::string> ClassMember(const std::string& text) {
    auto dot = text.find('.');
    if (dot == std::string::npos) throw ScriptError("expected CLASS.NAME, got '" + text + "'");
    const ClassInfo* info = ClassRegistry::Instance().Find(text.substr(0, dot));
    if (!info) throw ScriptError("unknown class " + text.substr(0, dot));
    return {info, text.substr(dot + 1)};
  }
  const VarInfo& Var(const std::string& text) {
    auto [info, name] = ClassMember(text);
    const VarInfo* v = info->FindVar(name);
    if (!v) throw ScriptError("unknown variable " + text);
    return *v;
  }
  // With no path, takes the host the scene finds by class name. With a path, only a host attached
  // to that very object will do, and a wrong path and a missing controller give different errors.
  ControllerHost& Host(const ClassInfo& info, const std::string& atPath) {
    if (atPath.empty()) {
      if (ControllerHost* h = S().FindHost(info.name)) return *h;
      throw ScriptError("no " + info.name + " in scene " + S().name);
    }
    const Node* on = Look().Find(atPath);
    if (!on) throw ScriptError("no object at " + atPath);
    if (ControllerHost* h = S().FindHost(info.name, on)) return *h;
    throw ScriptError("no " + info.name + " is attached to " + atPath);
  }
  // Finds the object a script word means. A word that starts with a slash is a path in the scene;
  // others are CLASS.FIELD, optionally followed by @PATH to choose which controller's field is
  // read.
  const Node& Obj(const std::string& text) {
    if (!text.empty() && text[0] == '/') {
      if (const Node* n = Look().Find(text)) return *n;
      throw ScriptError("no object at " + text);
    }
    auto at = text.find('@');
    // For Shop.buy@/Panel the @ is at 8, leaving Shop.buy here and /Panel for Host. Without an @
    // the position is npos and substr takes the whole word.
    auto [info, field] = ClassMember(text.substr(0, at));
    ControllerHost& h = Host(*info, at == std::string::npos ? "" : text.substr(at + 1));
    const FieldInfo* f = info->FindField(field);
    // A Clips field is refused here because the cast below treats every kind other than Object as
    // a UiRect. A new kind needs its own case before it may pass.
    if (!f || f->kind == FieldKind::Clips) throw ScriptError("unknown field " + info->name + "." + field);
    // The address is untyped, so the field's kind alone decides which type it is cast to.
    void* addr = f->address(*h.controller);
    Node* n = f->kind == FieldKind::Object ? Binder::NodeOf(*static_cast<SceneObject*>(addr))
                                           : Binder::NodeOf(*static_cast<UiRect*>(addr));
    if (!n) throw ScriptError(info->name + "." + field + " is not bound in the scene");
    return *n;
  }
  // Taps are given in screen coordinates while the node's rectangle is in canvas ones, hence the
  // conversion.
  Vec2 ScreenCentre(const Node& n) { return CanvasToScreen(S().WorldRect(n).Center()); }
  // A tap takes one full frame, and through Frames it also moves the remembered pointer.
  bool TapAt(Vec2 screen) {
    FrameInput in;
    in.taps.push_back(screen);
    r_.Frames(1, in);
    return true;
  }
  // Prints the mismatch and returns false, so an expectation can end with return Fail(...). It
  // throws nothing: the script continues and the failure shows in the final status.
  bool Fail(const std::string& expected, const std::string& got) {
    Out() << "script:" << line_ << ": expected " << Escape(expected) << ", got " << Escape(got) << "\n";
    return false;
  }

  ScriptRunner& r_;
  int line_;
  std::vector<std::string> w_;
};

// The largest size_t, so that no word count can exceed it.
constexpr std::size_t kAny = static_cast<std::size_t>(-1);

// A command is a method and its row here. The counts include the command's own name. The rows for
// prefs and expect accept any count and so never show their empty usage; those methods check their
// forms themselves.
const ScriptLine::Command ScriptLine::kCommands[] = {
    {"scene", 2, 2, "scene NAME", &ScriptLine::Scene},
    {"frames", 1, 2, "frames [N]", &ScriptLine::Frames},
    {"wait", 2, 2, "wait SECONDS", &ScriptLine::Wait},
    {"tap", 2, 2, "tap OBJ", &ScriptLine::Tap},
    {"tapxy", 3, 3, "tapxy X Y", &ScriptLine::TapXY},
    {"pointer", 3, 3, "pointer X Y", &ScriptLine::Pointer},
    {"back", 1, 1, "back", &ScriptLine::Back},
    {"key", 2, 2, "key tab|shift+tab|enter|space|escape|h", &ScriptLine::Key},
    {"controls", 1, 1, "controls", &ScriptLine::Controls},
    {"ads", 2, 3, "ads fail init|load|show|banner | ads unsupported | ads ok | ads skip | ads click | ads finish",
     &ScriptLine::Ads},
    {"press", 2, 2, "press CLASS.HANDLER", &ScriptLine::Press},
    {"call", 2, 3, "call CLASS.HANDLER [@PATH]", &ScriptLine::Call},
    {"set", 3, 3, "set CLASS.VAR VALUE", &ScriptLine::Set},
    {"get", 2, 2, "get CLASS.VAR", &ScriptLine::Get},
    {"dump", 1, 1, "dump", &ScriptLine::Dump},
    {"prefs", 1, kAny, "", &ScriptLine::Prefs},
    {"active", 2, 2, "active OBJ", &ScriptLine::Active},
    {"pos", 2, 2, "pos OBJ", &ScriptLine::Pos},
    {"restart", 1, 1, "restart", &ScriptLine::Restart},
    {"expect", 1, kAny, "", &ScriptLine::Expect},
};

bool ScriptLine::Run() {
  for (const Command& c : kCommands) {
    if (w_[0] != c.name) continue;
    // The methods rely on this check to index w_ up to their least count without testing its size.
    if (w_.size() < c.least || w_.size() > c.most) throw ScriptError(std::string("usage: ") + c.usage);
    return (this->*c.run)();
  }
  throw ScriptError("unknown command '" + w_[0] + "'");
}

bool ScriptLine::Scene() {
  auto errors = E().LoadScene(w_[1]);
  if (!errors.empty()) {
    // The details go to stderr; the transcript gets a single error line with their number.
    for (auto& e : errors) std::cerr << e << "\n";
    throw ScriptError("scene " + w_[1] + " could not be started (" + std::to_string(errors.size()) + " error(s))");
  }
  return true;
}

bool ScriptLine::Frames() {
  int n = w_.size() == 2 ? Int32(w_[1]) : 1;
  // A count of 0 is valid and runs nothing.
  if (n < 0 || n > 10000000) throw ScriptError("frames takes a count from 0 to 10000000");
  r_.Frames(n);
  return true;
}

bool ScriptLine::Wait() {
  double frames = FramesIn(Real(w_[1]));
  if (frames < 0) throw ScriptError("wait takes seconds of 0 or more");
  // Checked before the cast below, since converting a double beyond int's range is undefined. The
  // two limits agree at 60 frames a second: 166666 * 60 is 9999960.
  if (frames > 1e7) throw ScriptError("wait takes at most 166666 seconds");
  r_.Frames(static_cast<int>(frames));
  return true;
}

// Aims at the object's centre without asking whether a control there can be reached, which Press
// does ask.
bool ScriptLine::Tap() { return TapAt(ScreenCentre(Obj(w_[1]))); }

bool ScriptLine::TapXY() { return TapAt({Number(w_[1]), Number(w_[2])}); }

// Takes effect at once and runs no frame; the stored position is then supplied to later frames
// that bring none.
bool ScriptLine::Pointer() {
  r_.pointer_ = {Number(w_[1]), Number(w_[2])};
  E().SetPointer(r_.pointer_);
  return true;
}

bool ScriptLine::Back() {
  FrameInput in;
  in.back = true;
  r_.Frames(1, in);
  return true;
}

bool ScriptLine::Key() {
  const std::optional<KeyName> key = KeyNamed(w_[1]);
  if (!key) throw ScriptError("usage: key tab|shift+tab|enter|space|escape|h");
  // The focus moves at once, as the pointer does; the others are a frame's input, as a tap is.
  if (*key == KeyName::Tab || *key == KeyName::ShiftTab) {
    // Called only for its check: it throws when no scene is loaded.
    S();
    E().PressKey(*key);
    return true;
  }
  FrameInput in;
  in.keys.push_back(*key);
  r_.Frames(1, in);
  // A key that tapped left the pointer where it tapped.
  if (Engine* e = r_.engine()) r_.pointer_ = e->PointerScreen();
  return true;
}

bool ScriptLine::Controls() {
  for (const Node* n : ReadingOrder(S())) Out() << "control: " << n->Path() << " \"" << LabelOf(S(), *n) << "\"\n";
  return true;
}

// Failures are both applied to the network and remembered for Restart, even when there is no
// network now. The word ok clears them all. Skip, click and finish act on the video now playing
// and are not remembered.
bool ScriptLine::Ads() {
  // Called only to refuse the command once the game has quit.
  E();
  // With ads off there is no network: its controls find no video, failures are only remembered.
  TestAdNetwork* ads = r_.session_.testAds();
  const std::string& what = w_[1];
  if (what == "fail" && w_.size() == 3) {
    // Checked before it is remembered, because Restart passes the name to Fail without another
    // look.
    if (!TestAdNetwork::IsFailure(w_[2])) throw ScriptError("ads fail takes init, load, show or banner, got '" + w_[2] + "'");
    if (ads) ads->Fail(w_[2]);
    r_.adsFailures_.push_back(w_[2]);
  } else if (what == "unsupported" && w_.size() == 2) {
    if (ads) ads->Unsupported();
    r_.adsFailures_.push_back(what);
  } else if (what == "ok" && w_.size() == 2) {
    if (ads) ads->Ok();
    r_.adsFailures_.clear();
  } else if ((what == "skip" || what == "click" || what == "finish") && w_.size() == 2) {
    // With no network this is false, so it gives the same error as a network with no video
    // playing.
    bool playing = ads && (what == "skip" ? ads->Skip() : what == "click" ? ads->Click() : ads->Finish());
    if (!playing) throw ScriptError("ads " + what + ": no video is playing");
  } else {
    throw ScriptError("usage: ads fail init|load|show|banner | ads unsupported | ads ok | ads skip | ads click | ads finish");
  }
  return true;
}

// Taps a control that leads to the handler, as a player would. An unknown handler is reported
// apart from one that exists but has no reachable control. Call, by contrast, invokes the handler
// directly.
bool ScriptLine::Press() {
  const auto member = ClassMember(w_[1]);
  if (!member.first->FindHandler(member.second)) throw ScriptError("unknown handler " + w_[1]);
  Node* best = S().Reachable(member.first->name, member.second);
  if (!best) throw ScriptError("no reachable control calls " + w_[1]);
  return TapAt(ScreenCentre(*best));
}

bool ScriptLine::Call() {
  std::string target = w_[1], at;
  // The path must be taken before the target is cut, since both come from the same string. Here
  // @PATH is joined to the handler; a separate @PATH word, handled below, overrides it.
  if (auto p = target.find('@'); p != std::string::npos) at = target.substr(p + 1), target = target.substr(0, p);
  if (w_.size() == 3) {
    if (w_[2].empty() || w_[2][0] != '@') throw ScriptError("usage: call CLASS.HANDLER [@PATH]");
    at = w_[2].substr(1);
  }
  auto [info, handler] = ClassMember(target);
  const HandlerInfo* h = info->FindHandler(handler);
  if (!h) throw ScriptError("unknown handler " + target);
  Engine& e = E();
  e.Call(Host(*info, at), *h);
  // No frame runs here, so what the handler requested is carried out now, and a scene that cannot
  // start fails this line rather than a later one.
  e.ProcessRequests();
  if (!e.fatalErrors().empty()) throw ScriptError("the requested scene could not be started");
  return true;
}

bool ScriptLine::Set() {
  const VarInfo& v = Var(w_[1]);
  // Looking at the first character is enough: Split lets a word begin with a quote only if it also
  // ends with one.
  bool quoted = w_[2].size() >= 2 && w_[2].front() == '"';
  // Quotes must match the kind in both directions: a text needs them, and "5" for a number is
  // refused although Unquote would yield a usable 5.
  if ((v.kind == VarKind::Text) != quoted)
    throw ScriptError(w_[1] + (v.kind == VarKind::Text ? " takes a \"text\"" : " does not take a text"));
  std::string error = v.Assign(Unquote(w_[2]));
  if (!error.empty()) throw ScriptError(error);
  return true;
}

bool ScriptLine::Get() {
  // Looked up before anything is printed: an error line starts with "script:".
  std::string value = Var(w_[1]).ToString();
  Out() << w_[1] << "=" << value << "\n";
  return true;
}

bool ScriptLine::Dump() {
  for (auto* c : ClassRegistry::Instance().All())
    for (auto& v : c->vars) Out() << c->name << "." << v.name << "=" << v.ToString() << "\n";
  return true;
}

// Bare prefs lists what the store holds and prefs disk what its file holds, so a script can
// compare the two before and after a flush.
bool ScriptLine::Prefs() {
  FilePrefsStore& store = r_.prefs();
  if (w_.size() == 1) {
    for (auto& [k, v] : store.Entries()) Out() << k << "=" << v << "\n";
  } else if (w_[1] == "disk" && w_.size() == 2) {
    std::string error;
    auto disk = store.ReadDisk(&error);
    if (!disk) throw ScriptError("the store's file cannot be read: " + error);
    for (auto& [k, v] : *disk) Out() << k << "=" << v << "\n";
  } else if (w_[1] == "set" && w_.size() == 4) {
    if (!FilePrefsStore::ValidKey(w_[2])) throw ScriptError("'" + w_[2] + "' cannot be a key");
    // Int32 runs before Set is entered, so a bad number leaves the store untouched.
    store.Set(w_[2], Int32(w_[3]));
  } else if (w_[1] == "flush" && w_.size() == 2) {
    std::string error = r_.session_.FlushNow();
    if (!error.empty()) throw ScriptError("flush failed: " + error);
  } else {
    throw ScriptError("usage: prefs | prefs disk | prefs set KEY VALUE | prefs flush");
  }
  return true;
}

bool ScriptLine::Active() {
  bool active = Obj(w_[1]).active;
  Out() << "active " << w_[1] << "=" << (active ? 1 : 0) << "\n";
  return true;
}

bool ScriptLine::Pos() {
  const Vector3 p = Obj(w_[1]).position;
  Out() << "pos " << w_[1] << "=" << Fmt(p.x) << "," << Fmt(p.y) << "," << Fmt(p.z) << "\n";
  return true;
}

bool ScriptLine::Restart() {
  r_.Restart();
  return true;
}

// The form is chosen by word count and keyword, so == must stand as a word of its own: A.b==3 is a
// usage error.
bool ScriptLine::Expect() {
  if (w_.size() == 4 && w_[2] == "==") {
    const VarInfo& v = Var(w_[1]);
    std::string want = w_[3];
    // An integer is brought to its plain spelling first, so 007 matches 7. Other kinds are
    // compared as text, quotes included, so the script must write them just as get prints them.
    if (v.kind == VarKind::Int) want = std::to_string(Int32(want));
    std::string got = v.ToString();
    if (got != want) return Fail(w_[1] + " == " + want, got);
  } else if (w_.size() == 3 && (w_[1] == "active" || w_[1] == "inactive")) {
    bool want = w_[1] == "active";
    bool got = Obj(w_[2]).active;
    if (got != want) return Fail(w_[2] + (want ? " active" : " inactive"), got ? "active" : "inactive");
  } else if (w_.size() == 6 && w_[1] == "pos") {
    const Vector3& p = Obj(w_[2]).position;
    float x = Number(w_[3]), y = Number(w_[4]), z = Number(w_[5]);
    // Each axis is compared on its own: 1.0005 passes for 1, and 1.002 does not.
    if (std::fabs(p.x - x) > 1e-3f || std::fabs(p.y - y) > 1e-3f || std::fabs(p.z - z) > 1e-3f)
      return Fail("pos " + w_[2] + " " + Fmt(x) + "," + Fmt(y) + "," + Fmt(z),
                  Fmt(p.x) + "," + Fmt(p.y) + "," + Fmt(p.z));
  } else if (w_.size() == 3 && w_[1] == "log") {
    return ExpectLog();
  } else {
    throw ScriptError("usage: expect CLASS.VAR == VALUE | expect active OBJ | expect inactive OBJ | "
                      "expect pos OBJ X Y Z | expect log \"TEXT\"");
  }
  return true;
}

// Looks for a whole log line equal to the text among those added since the last expect log.
bool ScriptLine::ExpectLog() {
  if (w_[2].front() != '"') throw ScriptError("usage: expect log \"TEXT\"");
  std::string want = Unquote(w_[2]);
  const std::vector<std::string>& logs = r_.transcript_.logs();
  // A reference into the runner, because this ScriptLine is gone after its line while the mark
  // must last.
  std::size_t& mark = r_.logMark_;
  bool found = false;
  for (std::size_t i = mark; i < logs.size(); ++i) found = found || logs[i] == want;
  // Built before the mark moves, since it counts the lines after the old mark.
  std::string last = logs.size() > mark ? "\"" + logs.back() + "\" (last of " + std::to_string(logs.size() - mark) +
                                              " lines)"
                                        : "no log line";
  // Moves on whether or not the text was found, so each log line is examined once. After the lines
  // a and b, expecting a passes and uses up both; expecting b next fails with no log line.
  mark = logs.size();
  if (!found) return Fail("log \"" + want + "\"", last);
  return true;
}

// Returns 0 for a line that held or had nothing to run, 1 for a failed expectation and 2 for an
// error. A # starts a comment only as the first character after blanks; later in a line it is an
// ordinary word.
int ScriptRunner::RunLine(std::string text, int number) {
  // An editor's byte-order mark is not part of the first command.
  if (number == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  // getline cuts at the newline only, so a file with CRLF endings leaves a carriage return on each
  // line.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos || text[first] == '#') return 0;
  try {
    auto words = Split(text);
    bool held = ScriptLine(*this, number, std::move(words)).Run();
    // Flushed after each line, so whoever reads the output sees a command's result before the next
    // one runs.
    transcript_.out().flush();
    return held ? 0 : 1;
  } catch (const ScriptError& e) {
    transcript_.out() << "script:" << number << ": error: " << e.what() << "\n";
    transcript_.out().flush();
    return 2;
  }
}

// Runs to the end of the script or until stopped. A stopped run still shuts the session down and
// reports the expectations that failed before it.
int ScriptRunner::Run(std::istream& script) {
  std::string text;
  int number = 0;
  bool failed = false;
  try {
    while (!(stop_ && stop_()) && std::getline(script, text)) {
      int status = RunLine(std::move(text), ++number);
      // An error returns at once and skips the ShutDown below; a failed expectation is only noted,
      // and the next line is read.
      if (status == 2) return 2;
      if (status == 1) failed = true;
    }
  } catch (const Stopped&) {
    // The line was cut off before RunLine's own flush, so what it had printed is sent out here.
    transcript_.out().flush();
  }
  // As when a player closes the game.
  session_.ShutDown();
  return failed ? 1 : 0;
}

}  // namespace engine
