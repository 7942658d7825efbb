// The monkey: a seeded random player. It plays the game's three scenes
// through the script runner (taps on reachable controls and at random
// points, Back, waits, restarts of the process, scene changes) and after
// every action checks what must always hold:
//   - the runner reports no error;
//   - at most one item counter is 2 (selected);
//   - every slot strip sits where the item counters say;
//   - no cover is left up when nothing animates;
//   - something is always tappable when nothing animates.
// Exit status 0 when nothing broke; 1 with the seed and the action that
// broke it (replay with the same --seed and --actions).
//
//   monkey [--seed N] [--actions N] [--content DIR] [--scenes A,B,...] [--verbose]
// --verbose prints every action as a script line: the replay of a failure.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Scripts/Controllers.h"
#include "Scripts/ItemScript.h"
#include "platform/core/Binder.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/headless/ScriptRunner.h"

namespace fs = std::filesystem;
using engine::Node;

namespace {

struct Slot {
  std::string strip;  // field of SaveLoadScript
  std::vector<std::pair<std::string, float>> items;  // item counter, y
};

// Which items share each slot, and the row each shows: ItemScript's own
// slot table, by name. Both classes name the strips ItemBox01 to ItemBox05.
std::vector<Slot> Slots() {
  std::vector<Slot> slots;
  for (const ItemScript::SlotRow& row : ItemScript::Slots()) {
    if (static_cast<std::size_t>(row.slot) >= slots.size()) slots.resize(static_cast<std::size_t>(row.slot) + 1);
    Slot& slot = slots[static_cast<std::size_t>(row.slot)];
    slot.strip = "ItemBox0" + std::to_string(row.slot + 1);
    for (const VarInfo& v : ItemScript::Info().vars)
      if (v.address == row.counter) slot.items.emplace_back(v.name, row.y);
  }
  return slots;
}
const std::vector<Slot> kSlots = Slots();

std::int32_t Counter(const std::string& cls, const std::string& name) {
  const ClassInfo* info = engine::ClassRegistry::Instance().Find(cls);
  const VarInfo* v = info ? info->FindVar(name) : nullptr;
  if (!v || v->kind != VarKind::Int) {
    std::cerr << "monkey: no counter " << cls << "." << name << "\n";
    std::exit(2);
  }
  return *static_cast<std::int32_t*>(v->address);
}

bool Animating(const Node& n) {
  if (!n.active) return false;
  if (n.animation && !n.animation->finished && !n.animation->loop) return true;
  for (const auto& c : n.children)
    if (Animating(*c)) return true;
  return false;
}

class Monkey {
 public:
  Monkey(std::uint64_t seed, std::string content, std::vector<std::string> scenes)
      : random_(seed), content_(std::move(content)), scenes_(std::move(scenes)) {
    dir_ = fs::temp_directory_path() / ("monkey-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The game's own settings, as the binary reads them.
    engine::Settings settings;
    const fs::path file = fs::path(content_) / "settings.yaml";
    if (fs::exists(file)) settings = engine::Settings::Load(file.string());
    settings.Set("content", content_);
    settings.Set("preload", "false");
    runner_ = std::make_unique<engine::ScriptRunner>(settings, (dir_ / "prefs.txt").string(), out_);
  }
  ~Monkey() { fs::remove_all(dir_); }

  // Plays `actions` actions; false when an invariant broke.
  bool Play(std::int64_t actions, bool verbose) {
    verbose_ = verbose;
    if (!Do("scene Opening")) return false;
    for (action_ = 1; action_ <= actions; ++action_) {
      if (!Step()) return false;
      if (!Check()) return false;
    }
    return true;
  }

  std::int64_t checks() const { return checks_; }
  std::int64_t action() const { return action_; }
  // Actions after which nothing moved, so that every invariant was checked.
  std::int64_t still() const { return still_; }
  const std::map<std::string, std::int64_t>& kinds() const { return kinds_; }
  const std::set<std::string>& held() const { return held_; }
  const std::set<std::string>& seen() const { return seen_; }

 private:
  engine::Engine* E() const { return runner_->engine(); }
  engine::Scene* S() const { return E() ? E()->scene() : nullptr; }

  bool Fail(const std::string& what) {
    std::cerr << "monkey: action " << action_ << " (" << last_ << "): " << what << "\n";
    return false;
  }

  bool Do(const std::string& line) {
    last_ = line;
    if (verbose_) std::cout << line << "\n";
    out_.str("");
    int status = runner_->RunLine(line, static_cast<int>(action_));
    if (status != 0) return Fail("the runner reported: " + out_.str());
    return true;
  }

  std::vector<Node*> Reachable() const {
    engine::Scene* s = S();
    return s ? s->ReachableControls() : std::vector<Node*>{};
  }

  static std::string Num(float v) {
    std::ostringstream o;
    o << v;
    return o.str();
  }

  bool Step() {
    if (!E() || E()->quitRequested()) {
      ++kinds_["restart after quit"];
      return Do("restart") && Do(random_() % 2 ? "scene Opening" : "scene Maine01");
    }
    const int roll = static_cast<int>(random_() % 1000);
    if (roll < 600) {
      std::vector<Node*> controls = Reachable();
      if (!controls.empty()) {
        ++kinds_["tap a control"];
        engine::Vec2 at = engine::CanvasToScreen(S()->WorldRect(*controls[random_() % controls.size()]).Center());
        return Do("tapxy " + Num(at.x) + " " + Num(at.y));
      }
    }
    if (roll < 750) {
      ++kinds_["tap anywhere"];
      std::uniform_real_distribution<float> x(0, engine::kCanvasWidth), y(0, engine::kCanvasHeight);
      return Do("tapxy " + Num(x(random_)) + " " + Num(y(random_)));
    }
    if (roll < 800) {
      ++kinds_["back"];
      return Do("back");
    }
    if (roll < 994) {
      ++kinds_["wait"];
      return Do("frames " + std::to_string(1 + random_() % 120));
    }
    if (roll < 997) {
      if (random_() % 2) {
        ++kinds_["restart"];
        return Do("restart") && Do("scene Opening");
      }
      // A returning player: the game scene restored from a store that holds
      // some items, as the rooms may have handed them over.
      // One item of a slot at most, as in play: those before it used up or
      // never found, those after it not found yet.
      ++kinds_["restart holding items"];
      for (const Slot& slot : kSlots) {
        const std::size_t held = random_() % (slot.items.size() + 1);  // == size: none held
        for (std::size_t i = 0; i < slot.items.size(); ++i) {
          const char* value = i == held ? "1" : i < held && random_() % 2 ? "4" : "0";
          if (!Do("prefs set " + slot.items[i].first + "Save " + value)) return false;
        }
      }
      return Do("prefs flush") && Do("restart") && Do("scene Maine01");
    }
    // A scene is only ever started fresh: the game scene expects the state a
    // start of the process (or the game's own way in) leaves.
    ++kinds_["scene change"];
    return Do("restart") && Do("scene " + scenes_[random_() % scenes_.size()]);
  }

  bool Check() {
    ++checks_;  // the runner reported no error
    engine::Scene* s = S();
    if (!E() || E()->quitRequested() || !s) return true;
    seen_.insert(s->name);

    int selected = 0;
    for (const Slot& slot : kSlots)
      for (auto [item, y] : slot.items) {
        std::int32_t v = Counter("ItemScript", item);
        if (v == 2) ++selected;
        if (v >= 1 && v <= 3) held_.insert(item);
      }
    ++checks_;
    if (selected > 1) return Fail(std::to_string(selected) + " item counters are 2");

    auto still = [this] { return S() && !Animating(*S()->root) && !E()->NextDue(); };
    if (!still()) return true;
    // A tap raises a flag that a per-frame handler reads in the next frame,
    // and only then starts what its cover is up for: those frames are waited.
    for (int f = 0; f < 3 && still() && !CoverUp().empty(); ++f)
      if (!Do("frames 1")) return false;
    if (!E() || E()->quitRequested() || !still()) return true;
    s = S();
    ++still_;
    checks_ += 2;
    if (std::string cover = CoverUp(); !cover.empty()) return Fail("the cover " + cover + " is up while nothing animates");
    if (Reachable().empty()) return Fail("nothing can be tapped");

    if (engine::ControllerHost* h = s->FindHost("SaveLoadScript")) {
      for (const Slot& slot : kSlots) {
        ++checks_;
        const FieldInfo* f = h->info->FindField(slot.strip);
        Node* strip = f ? engine::Binder::NodeOf(*static_cast<UiRect*>(f->address(*h->controller))) : nullptr;
        if (!strip) return Fail(std::string("SaveLoadScript.") + slot.strip + " is not bound");
        if (std::string why = StripMismatch(slot, strip->position); !why.empty())
          return Fail(std::string(slot.strip) + " " + why);
      }
    }
    return true;
  }

  // The first cover shown while an animation plays that is up: the
  // controllers' fields named for them (CaverObject, CaverItemOject,
  // GreenCaver, ...). Other objects that take taps (the slot bar, a view in
  // front of a room) stay up.
  std::string CoverUp() const {
    for (const auto& h : S()->hosts)
      for (const FieldInfo& f : h->info->fields) {
        if (f.kind != FieldKind::Object || f.name.find("Caver") == std::string::npos) continue;
        Node* n = engine::Binder::NodeOf(*static_cast<SceneObject*>(f.address(*h->controller)));
        if (n && n->cover && n->ActiveInHierarchy()) return n->Path() + " (" + h->info->name + "." + f.name + ")";
      }
    return "";
  }

  // Empty when the strip shows what the counters say: the selected item at
  // x = -250, a held item at x = -125, and nothing held when it shows no item.
  static std::string StripMismatch(const Slot& slot, const Vector3& p) {
    std::string counters;
    bool anyHeld = false;
    for (auto [item, y] : slot.items) {
      std::int32_t v = Counter("ItemScript", item);
      counters += std::string(" ") + item + "=" + std::to_string(v);
      anyHeld = anyHeld || (v >= 1 && v <= 3);
      if (p.y == y && ((p.x == -250 && v == 2) || (p.x == -125 && (v == 1 || v == 3)))) return "";
    }
    if (p.x == 0 && !anyHeld) return "";
    return "sits at (" + Num(p.x) + ", " + Num(p.y) + ") with" + counters;
  }

  std::mt19937_64 random_;
  std::string content_;
  std::vector<std::string> scenes_;  // what a scene change may start
  fs::path dir_;
  std::ostringstream out_;
  std::unique_ptr<engine::ScriptRunner> runner_;
  std::int64_t action_ = 0, checks_ = 0, still_ = 0;
  std::string last_;
  bool verbose_ = false;
  std::map<std::string, std::int64_t> kinds_;
  std::set<std::string> held_, seen_;
};

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 1;
  std::int64_t actions = 10000;
  std::string content = ESCAPE_CONTENT_DIR;
  bool verbose = false;
  std::vector<std::string> scenes = {"Opening", "Maine01", "Ending"};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "monkey: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    try {
      if (a == "--seed") seed = std::stoull(next());
      else if (a == "--actions") actions = std::stoll(next());
      else if (a == "--content") content = next();
      else if (a == "--verbose") verbose = true;
      else if (a == "--scenes") {
        scenes.clear();
        std::stringstream list(next());
        for (std::string name; std::getline(list, name, ',');)
          if (!name.empty()) scenes.push_back(name);
        if (scenes.empty()) throw std::invalid_argument("no scene");
      }
      else {
        std::cerr << "usage: monkey [--seed N] [--actions N] [--content DIR] [--scenes A,B,...] [--verbose]\n";
        return 2;
      }
    } catch (const std::exception&) {
      std::cerr << "monkey: " << a << " needs a number (or a list of scenes)\n";
      return 2;
    }
  }
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  const auto began = std::chrono::steady_clock::now();
  Monkey monkey(seed, content, scenes);
  bool ok = monkey.Play(actions, verbose);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::cout.flush();
  std::cout << "monkey seed " << seed << ": " << (ok ? "" : "STOPPED at action ") << (ok ? actions : monkey.action()) << (ok ? " actions, " : ", ")
            << monkey.checks() << " invariant checks (all of them after " << monkey.still() << " actions that left nothing moving), "
            << seconds << " s;";
  for (auto& [kind, n] : monkey.kinds()) std::cout << " " << kind << " " << n << ";";
  std::cout << " scenes seen " << monkey.seen().size() << "; items ever held " << monkey.held().size() << "\n";
  return ok ? 0 : 1;
}
