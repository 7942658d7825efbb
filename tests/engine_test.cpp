// The engine core: animations and their events, taps, covers and masks,
// delayed calls, requests made during dispatch.

#include <map>
#include <mutex>
#include <optional>

#include <gtest/gtest.h>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Content.h"
#include "platform/core/ParsedFiles.h"
#include "tests/support/Probe.h"
#include "tests/support/TestSupport.h"

using testing_support::TestGame;

namespace {

// Loads small inline scenes whose controls and animation events call the Probe controller, then
// steps frames or taps and compares the order in which Probe::calls was filled. That list is
// static, so SetUp clears it, and Probe must be registered before a scene can name it. Calls()
// leaves out Start and Update, which run without being asked for; a test that needs them reads
// Probe::calls itself. Frames last 1/60 s, so times in a scene turn into frame counts. Tests
// outside the fixture build their own session, settings or content source, and the Follow tests
// add Lamp, whose counter decides what is shown.
struct EngineTest : ::testing::Test {
  void SetUp() override {
    engine::ClassRegistry::Instance().Add(Probe::Info());
    Probe::calls.clear();
  }
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (auto& c : Probe::calls)
      if (c != "Update" && c != "Start") out.push_back(c);
    return out;
  }
  TestGame game;
};

// Objects a and b play from the start, while c waits hidden. Target is /b, so b's first event
// hides b itself, and c's event at time 0 shows b again.
const char* kAnimScene = R"(
scene: T
root:
  controllers: [{ class: Probe, fields: { Target: /b, Other: /a }, clips: [x, y] }]
  children:
    - name: a
      anim: { length: 0.5, events: [ { at: 0.1, do: [Probe.A] }, { at: 0.5, do: [Probe.B] } ] }
    - name: b
      anim: { length: 1, events: [ { at: 0.05, do: [Probe.HideTarget] }, { at: 0.3, do: [Probe.Load] } ] }
    - name: c
      active: false
      anim:
        length: 1
        tracks: [ { prop: x, keys: [[0, 0], [1, 100]] } ]
        events: [ { at: 0, do: [Probe.ShowTarget] } ]
)";

TEST_F(EngineTest, EventsFireOnceInTimeOrderAndStopWhenTheirObjectIsHidden) {
  game.Load(kAnimScene);
  // Sixty frames make one second, so the event at 0.3 had time to fire if b had kept playing.
  game.Frames(60);
  // b hides itself at 0.05, so its event at 0.3 never fires.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"HideTarget", "A", "B"}));
}

TEST_F(EngineTest, ShowingAnObjectRestartsItsAnimationButShowingAShownOneDoesNot) {
  game.Load(kAnimScene);
  game.Frames(60);
  Probe::calls.clear();
  auto& c = game.Node("/c");
  game.engine->SetActive(c, true);
  // Showing the object puts it at its first key at once, before any frame has run.
  EXPECT_FLOAT_EQ(c.position.x, 0);
  // Thirty frames are 0.5 s, halfway along a track that goes from 0 to 100 in one second.
  game.Frames(30);
  EXPECT_NEAR(c.position.x, 50, 0.01);
  game.engine->SetActive(c, true);  // already shown: keeps playing
  game.Frames(1);
  EXPECT_GT(c.position.x, 50);
  // The event at time 0 fired once when c was shown: it showed b, restarting b's animation.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"ShowTarget", "HideTarget"}));
  // Hiding and showing within the same frame still counts as a fresh start, so x drops back to 0.
  game.engine->SetActive(c, false);
  game.engine->SetActive(c, true);
  EXPECT_FLOAT_EQ(c.position.x, 0);
}

TEST_F(EngineTest, ShowingAParentRestartsTheAnimationsOfItsShownChildren) {
  game.Load(R"(
scene: T
root:
  controllers: [{ class: Probe }]
  children:
    - name: p
      active: false
      children:
        - name: kid
          anim: { length: 0.2, events: [ { at: 0.2, do: [Probe.A] } ] }
        - name: hidden
          active: false
          anim: { length: 0.2, events: [ { at: 0.2, do: [Probe.B] } ] }
)");
  // Twenty frames are 0.33 s, past both events at 0.2. The kid is marked shown, yet nothing plays
  // under a hidden parent.
  game.Frames(20);
  EXPECT_TRUE(Calls().empty());
  game.engine->SetActive(game.Node("/p"), true);
  game.Frames(20);
  // Only the kid plays: showing the parent does not change the hidden child's own flag.
  EXPECT_EQ(Calls(), std::vector<std::string>{"A"});
}

TEST_F(EngineTest, ManyEventsWrittenOutOfOrderRunTheirOwnActionsInTimeOrder) {
  game.Load(R"(
scene: T
root:
  controllers: [{ class: Probe }]
  children:
    - name: m
      anim:
        length: 1
        events:
          - { at: 0.9, do: [Probe.Load] }
          - { at: 0.2, do: [Probe.A] }
          - { at: 0.5, do: [Probe.B] }
          - { at: 0.7, do: [Probe.A, Probe.B] }
)");
  game.Frames(61);
  // By time this is A at 0.2, B at 0.5, A and B at 0.7, then Load at 0.9, although Load is written
  // first. The actions of a single event keep their written order.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A", "B", "A", "B", "Load"}));
}

// Repeated floating-point sums of 1/60 s need not land exactly on 0.8 or 1.5. An event must still
// not slip to the next frame because of that.
TEST_F(EngineTest, AnEventDueExactlyOnAFrameFiresInThatFrame) {
  game.Load(R"(
scene: T
root:
  controllers: [{ class: Probe }]
  children:
    - { name: late, anim: { length: 1.5, events: [ { at: 0.8, do: [Probe.A] }, { at: 1.5, do: [Probe.B] } ] } }
)");
  // 47 frames are 0.783 s, just short of the first event.
  game.Frames(47);
  EXPECT_TRUE(Calls().empty());
  game.Frames(1);  // 48 frames of 1/60 s: 0.8 s
  EXPECT_EQ(Calls(), std::vector<std::string>{"A"});
  game.Frames(42);  // 90 frames: 1.5 s, the end
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A", "B"}));
  // The event at the very end of the animation fires in the same frame that marks it finished.
  EXPECT_TRUE(game.Node("/late").animation->finished);
}

TEST(EngineLife, TheInterfaceTalksToTheEngineMadeCurrentUntilItEnds) {
  engine::Observer quiet;
  auto first = std::make_unique<engine::Session>(engine::Settings{}, "", quiet, 0);
  // The session owns its engine, so this pointer must not be followed once first is reset below.
  engine::Engine* a = first->engine();
  EXPECT_EQ(engine::Engine::Current(), a) << "a session makes its engine current";
  auto second = std::make_unique<engine::Session>(engine::Settings{}, "", quiet, 0);
  EXPECT_EQ(engine::Engine::Current(), second->engine());
  a->MakeCurrent();
  EXPECT_EQ(engine::Engine::Current(), a) << "set explicitly, not by being made last";
  // Ends the session whose engine is current while another one is alive, which is the case where a
  // fallback could wrongly take over.
  first.reset();
  EXPECT_EQ(engine::Engine::Current(), nullptr) << "no other live engine takes over";
  second->Restart();
  EXPECT_EQ(engine::Engine::Current(), second->engine()) << "a restart makes the new engine current";
  second.reset();
  EXPECT_EQ(engine::Engine::Current(), nullptr);
}

TEST_F(EngineTest, LoopingAnimationFiresItsEventsEveryCycle) {
  game.Load(R"(
scene: T
root:
  controllers: [{ class: Probe }]
  children:
    - { name: l, anim: { length: 0.25, loop: true, events: [ { at: 0.1, do: [Probe.A] } ] } }
)");
  // One second holds four cycles of 0.25 s, with the event due at 0.1, 0.35, 0.6 and 0.85.
  game.Frames(60);
  EXPECT_EQ(Calls().size(), 4u);
}

// The window's mask spans y 350 to 450. The control inside fills it, while the one outside is
// centred at 550 and starts at 500, beyond the mask.
const char* kTapScene = R"(
scene: T
root:
  controllers: [{ class: Probe, fields: { Target: /button, Other: /cover } }]
  children:
    - name: button
      size: [200, 200]
      tap: [Probe.A, { hide: /button }, Probe.B]
    - name: cover
      active: false
      size: [720, 1280]
      cover: true
    - name: window
      pos: [0, 400]
      size: [100, 100]
      mask: true
      children:
        - { name: inside, size: [100, 100], tap: [Probe.A] }
        - { name: outside, pos: [0, 150], size: [100, 100], tap: [Probe.B] }
)";

// The button's list hides the button between A and B. The list must run to its end all the same,
// so B is still expected.
TEST_F(EngineTest, AControlCallsItsActionsInOrderEvenWhenItHidesItself) {
  game.Load(kTapScene);
  game.Tap("/button");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(game.Active("/button"));
  Probe::calls.clear();
  game.Tap("/button");  // hidden: nothing there any more
  EXPECT_TRUE(Calls().empty());
}

TEST_F(EngineTest, ACoverTakesTapsAndMasksClipWhatCanBeHit) {
  game.Load(kTapScene);
  // The cover has no tap of its own, yet while it is shown nothing beneath it can be pressed.
  game.engine->SetActive(game.Node("/cover"), true);
  game.Tap("/button");
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(game.Active("/button"));
  game.engine->SetActive(game.Node("/cover"), false);
  game.Tap("/window/inside");
  game.Tap("/window/outside");  // outside its mask's window: cannot be hit
  EXPECT_EQ(Calls(), std::vector<std::string>{"A"});
}

TEST_F(EngineTest, ATapInTheSameFrameAsAPerFrameHandlerComesAfterIt) {
  game.Load(kTapScene);
  // Drops what loading recorded, so index 0 belongs to the frame of the tap. The raw list is read
  // here because Calls() would filter out Update.
  Probe::calls.clear();
  game.Tap("/button");
  ASSERT_GE(Probe::calls.size(), 2u);
  EXPECT_EQ(Probe::calls[0], "Update");
  EXPECT_EQ(Probe::calls[1], "A");
}

// Later asks for A half a second on, which is 30 frames: after 29 only Later has run, and the next
// frame adds A.
TEST_F(EngineTest, DelayedCallRunsWhenDueAndIsDroppedWithItsScene) {
  game.Load(kTapScene);
  game.engine->Call(*game.engine->scene()->FindHost("Probe"), *Probe::Info().FindHandler("Later"));
  game.Frames(29);
  EXPECT_EQ(Calls(), std::vector<std::string>{"Later"});
  game.Frames(1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Later", "A"}));

  game.engine->Call(*game.engine->scene()->FindHost("Probe"), *Probe::Info().FindHandler("Later"));
  // Replaces the scene while the delayed call is still waiting. The list is then cleared of Later
  // itself, and 60 frames are twice the delay, so a surviving call would show up.
  game.Load(kTapScene);
  Probe::calls.clear();
  game.Frames(60);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(EngineTest, UnboundFieldDoesNothingAndWarnsOnceOnStandardError) {
  game.Load(R"(
scene: T
root:
  controllers: [{ class: Probe }]
)");
  auto& probe = game.Get<Probe>();
  ::testing::internal::CaptureStderr();
  probe.Target.SetActive(true);
  // A second use of the same unbound field, needed to tell one warning from one per call.
  probe.Target.SetActive(false);
  probe.Rect.SetLocalPosition({1, 2, 3});
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Probe.Target@/"), std::string::npos) << err;
  EXPECT_NE(err.find("Probe.Rect@/"), std::string::npos) << err;
  // Searches again from one character past the first match, so finding nothing means the field was
  // named once.
  EXPECT_EQ(err.find("Probe.Target@/", err.find("Probe.Target@/") + 1), std::string::npos) << "warned twice: " << err;
  EXPECT_TRUE(game.seen.logs.empty());
}

TEST(EngineChannels, WarningsReachTheFrontEndOnlyThroughItsObserver) {
  engine::ClassRegistry::Instance().Add(Probe::Info());
  // Overrides OnWarning, so every warning of the session lands in this list and standard error
  // must stay empty.
  struct Warnings : engine::Observer {
    std::vector<std::string> lines;
    void OnWarning(const std::string& l) override { lines.push_back(l); }
  } seen;
  engine::Settings settings;
  settings.Set("preload", "false");
  engine::Session session(settings, "", seen, 0);
  engine::Engine& e = *session.engine();
  ASSERT_TRUE(e.LoadSceneText("scene: T\nroot:\n  controllers: [{ class: Probe }]\n").empty());
  // The cast holds because the host was looked up by the class name Probe.
  auto& probe = static_cast<Probe&>(*e.scene()->FindHost("Probe")->controller);
  ::testing::internal::CaptureStderr();
  probe.Target.SetActive(true);     // unbound
  probe.Invoke("NoSuchHandler", 0);
  probe.audioClip.Play(5);          // no such clip
  e.OpenUrl("http://example.com");  // refused
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // One line for each of the four calls above, in call order. The size is asserted first because
  // the checks below index the list.
  ASSERT_EQ(seen.lines.size(), 4u);
  EXPECT_NE(seen.lines[0].find("Probe.Target@/"), std::string::npos) << seen.lines[0];
  EXPECT_NE(seen.lines[1].find("NoSuchHandler"), std::string::npos) << seen.lines[1];
  EXPECT_NE(seen.lines[2].find("no clip 5"), std::string::npos) << seen.lines[2];
  EXPECT_NE(seen.lines[3].find("http://example.com"), std::string::npos) << seen.lines[3];
}

TEST_F(EngineTest, TheEngineAsksTheInstalledContentSourceWhetherASceneIsThere) {
  struct Empty : engine::ContentSource {
    // Mutable because IsFile is const in the interface but has to record what it was asked.
    mutable std::vector<std::string> asked;
    std::optional<std::string> Read(const std::string&) const override { return std::nullopt; }
    bool IsFile(const std::string& p) const override {
      asked.push_back(p);
      return false;
    }
    std::optional<Version> VersionOf(const std::string&) const override { return std::nullopt; }
    std::vector<std::string> List(const std::string&, const std::string&) const override { return {}; }
  } empty;
  engine::SetContent(&empty);
  auto errors = game.engine->LoadScene("Opening");  // shipped, but not in this source
  // The engine code keeps a pointer to the source, so it must be withdrawn before this local
  // object ends. With null the shipped content is found again, as the last check shows.
  engine::SetContent(nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("no scene named 'Opening'"), std::string::npos) << errors[0];
  ASSERT_FALSE(empty.asked.empty());
  EXPECT_NE(empty.asked[0].find("Opening.yaml"), std::string::npos);
  EXPECT_TRUE(game.engine->LoadScene("Opening").empty());
}

// Content that is nowhere on disk; the loader's helper threads read it too.
struct InMemory : engine::ContentSource {
  // Replaces text and version in one step under the lock, so no single read sees half of a change.
  // The caller has to pass a new version for changed text to be noticed.
  void Put(const std::string& path, const std::string& text, long long version) {
    std::lock_guard lock(mutex);
    files[path] = {text, version};
  }
  std::optional<std::string> Read(const std::string& p) const override {
    std::lock_guard lock(mutex);
    auto it = files.find(p);
    return it == files.end() ? std::nullopt : std::optional(it->second.first);
  }
  bool IsFile(const std::string& p) const override {
    std::lock_guard lock(mutex);
    return files.count(p) > 0;
  }
  // The given number fills the first part of the version and the second stays 0, so two versions
  // differ only by the number passed to Put.
  std::optional<Version> VersionOf(const std::string& p) const override {
    std::lock_guard lock(mutex);
    auto it = files.find(p);
    return it == files.end() ? std::nullopt : std::optional(Version{it->second.second, 0});
  }
  std::vector<std::string> List(const std::string& folder, const std::string& suffix) const override {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (auto& [p, f] : files)
      if (p.rfind(folder + "/", 0) == 0 && p.find('/', folder.size() + 1) == std::string::npos &&
          p.size() >= suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.push_back(p);
    return out;
  }
  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex;
  std::map<std::string, std::pair<std::string, long long>> files;  // text, version
};

TEST(ContentSource, TheCoreReadsScenesTheirPartsAndTheSoundCatalogueOnlyThroughIt) {
  const std::string main = "scene: Main\nroot:\n  children:\n    - include: parts/sign.yaml\n      with: { text: hello }\n";
  const std::string sign = "name: sign\nsize: [100, 40]\ndraw: { shape: text, text: \"${text}\" }\n"
                           "controllers: [{ class: Probe, clips: [knock, knock] }]\n";
  InMemory memory;
  // Withdraws the source even when an ASSERT leaves the test early. It is declared after the
  // memory it points to, so it is destroyed first, and it stops the helper threads before removing
  // what they read.
  struct Installed {
    explicit Installed(const engine::ContentSource* source) { engine::SetContent(source); }
    ~Installed() {
      engine::ParsedFiles::Instance().StopPreloading();  // nothing reads it after the test
      engine::SetContent(nullptr);
    }
  } installed(&memory);
  engine::ClassRegistry::Instance().Add(Probe::Info());
  engine::Settings s;
  s.Set("content", "/in-memory");
  // Climbs through both rounds and is never reused. The parsed files are kept in one shared
  // instance, so a repeated number could make old text pass for current.
  long long version = 0;
  for (bool preload : {false, true}) {
    ++version;
    memory.Put("/in-memory/scenes/Main.yaml", main, version);
    memory.Put("/in-memory/scenes/parts/sign.yaml", sign, version);
    memory.Put("/in-memory/sounds/sounds.yaml", "sounds:\n  tick: { file: tick.wav }\n", version);
    s.Set("preload", preload ? "true" : "false");
    TestGame game("", s);
    // The catalogue is read from the source: it has no clip "knock".
    auto errors = game.engine->LoadScene("Main");
    // The part names knock twice, and each use is reported.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("unknown clip 'knock'"), std::string::npos) << errors[0];
    memory.Put("/in-memory/sounds/sounds.yaml", "sounds:\n  knock: { file: knock.wav }\n", ++version);
    // The clip's file is checked through the source too: absent, then a WAV header.
    if (!preload) {
      auto missing = game.engine->LoadScene("Main");
      // Two clip entries share the missing file, but it is reported once.
      ASSERT_EQ(missing.size(), 1u);
      EXPECT_NE(missing[0].find("clip 'knock' plays knock.wav"), std::string::npos) << missing[0];
    }
    static const char kWav[] = "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\0\0\0\0";
    // The header contains zero bytes, so the length is given explicitly, less one for the
    // terminator the literal adds.
    memory.Put("/in-memory/knock.wav", std::string(kWav, sizeof kWav - 1), version);
    ASSERT_EQ(game.engine->LoadScene("Main"), std::vector<std::string>{});
    EXPECT_EQ(game.Node("/sign").extra->text, "hello");
    // A part changed in the source is read again.
    memory.Put("/in-memory/scenes/parts/sign.yaml", "# changed\n" + sign, ++version);
    ASSERT_EQ(game.engine->LoadScene("Main"), std::vector<std::string>{});
    EXPECT_EQ(game.Node("/sign").line, 2);
    engine::ParsedFiles::Instance().StopPreloading();
  }
}

TEST_F(EngineTest, SoundsNameTheirControllerAndClip) {
  game.Load(R"(
scene: T
root:
  children:
    - { name: box, controllers: [{ class: Probe, clips: [click, drum] }] }
)");
  game.engine->Call(*game.engine->scene()->FindHost("Probe"), *Probe::Info().FindHandler("Sound"));
  // The record gives the index and not the clip's name: 1 is drum, the second in the list.
  EXPECT_EQ(game.seen.sounds, std::vector<std::string>{"Probe@/box clip 1"});
}

TEST_F(EngineTest, ASceneRequestedDuringAFrameStartsAtItsEndAndABadOneStopsTheGame) {
  game.Load(kTapScene);
  game.engine->RequestScene("NoSuchScene");
  // The request alone changes nothing: the one scene recorded is still the one loaded above.
  EXPECT_EQ(game.seen.scenes.size(), 1u);
  game.Frames(1);
  EXPECT_FALSE(game.engine->fatalErrors().empty());
  EXPECT_TRUE(game.engine->quitRequested());
  EXPECT_EQ(game.seen.quits, 1);
}

TEST_F(EngineTest, OnlyHttpsAddressesAreOpened) {
  game.Load(kTapScene);
  // The last address has the right scheme and is refused for the space in it.
  for (const char* bad : {"http://example.com", "file:///etc/passwd", "javascript:alert(1)", "https://a b"})
    game.engine->OpenUrl(bad);
  game.engine->OpenUrl("https://example.com/privacy");
  EXPECT_EQ(game.seen.urls, std::vector<std::string>{"https://example.com/privacy"});
}

// A control on a turned and scaled parent, inside a mask: drawn at canvas
// x 80..120, y 300..380 (the parent turns its child's x axis onto y, doubled).
const char* kTurnedScene = R"(
scene: T
root:
  controllers: [{ class: Probe }]
  children:
    - name: window
      size: [400, 400]
      pos: [100, 250]
      mask: true
      children:
        - name: turn
          pos: [0, -50]
          children:
            - { name: knob, pos: [50, 0], size: [40, 20], pivot: [0, 0.5], tap: [Probe.A] }
)";

// The turn's origin lies at (100, 200), and a child point (x, y) lands at (-2y, 2x) from there.
// The knob's pivot (50, 0) therefore goes to (100, 300), its length of 40 becomes 80 upwards and
// its height of 20 becomes 40 across.
void Turn(TestGame& game) {
  auto& turn = game.Node("/window/turn");
  turn.rotation = 90;
  turn.scaleX = turn.scaleY = 2;
}

TEST_F(EngineTest, ATurnedAndScaledControlTakesTapsExactlyWhereItIsDrawn) {
  game.Load(kTurnedScene);
  Turn(game);
  const engine::Scene& s = *game.engine->scene();
  const engine::Node& knob = game.Node("/window/turn/knob");
  engine::Vec2 pivot = s.WorldPosition(knob);
  EXPECT_NEAR(pivot.x, 100, 1e-3);
  EXPECT_NEAR(pivot.y, 300, 1e-3);
  engine::Rect box = s.WorldRect(knob);
  EXPECT_NEAR(box.left, 80, 1e-3);
  EXPECT_NEAR(box.right, 120, 1e-3);
  EXPECT_NEAR(box.bottom, 300, 1e-3);
  EXPECT_NEAR(box.top, 380, 1e-3);
  struct Case {
    float x, y;
    bool hit;
  };
  // The points lie just inside two opposite corners and just outside three edges. Scaled but not
  // turned, the knob would cover x 200 to 280 and y 180 to 220. The point (240, 200) is inside the
  // mask, so it misses because of the turn and not the clipping.
  for (Case c : std::vector<Case>{{100, 340, true}, {81, 301, true}, {119, 379, true}, {100, 385, false},
                                  {125, 340, false}, {100, 295, false},
                                  // where the unturned control would lie
                                  {240, 200, false}}) {
    EXPECT_EQ(s.HitTest({c.x, c.y}) == &knob, c.hit) << c.x << ", " << c.y;
  }
  // The same through the frame, in screen pixels.
  engine::FrameInput in;
  // Frame takes screen pixels, so the canvas points are converted first. Both taps go into one
  // frame and only the first meets the knob, hence a single A.
  in.taps.push_back(engine::CanvasToScreen({100, 340}));
  in.taps.push_back(engine::CanvasToScreen({240, 200}));
  game.engine->Frame(in, 1.0f / 60.0f);
  EXPECT_EQ(Calls(), std::vector<std::string>{"A"});
}

TEST_F(EngineTest, AMaskClipsTheHitsOfWhatItHoldsWhereverTheyAreTurned) {
  game.Load(kTurnedScene);
  Turn(game);
  auto& window = game.Node("/window");
  // 130 high and centred on y 250, the window covers 185 to 315. The knob spans 300 to 380, so 310
  // hits and 340 is clipped away.
  window.size = {400, 130};  // now ends at y 315: the knob sticks out above
  const engine::Scene& s = *game.engine->scene();
  const engine::Node& knob = game.Node("/window/turn/knob");
  EXPECT_EQ(s.HitTest({100, 310}), &knob);
  EXPECT_EQ(s.HitTest({100, 340}), nullptr);
}

TEST_F(EngineTest, AFrameWalksTheTreeOnceAndAStillFrameNotAtAll) {
  game.Load(kAnimScene);
  const engine::Scene& s = *game.engine->scene();
  game.Frames(1);
  std::uint64_t before = s.walks();
  game.Frames(10);  // a, b animate
  // Object a plays until 0.5 s, its thirtieth frame, so something is moving in all ten frames and
  // each costs exactly one walk.
  EXPECT_EQ(s.walks() - before, 10u);
  game.Frames(60);  // everything has finished
  // 71 frames have run, more than the longest animation lasts. Probe's Update still runs each
  // frame, but it changes nothing and so causes no walk.
  before = s.walks();
  game.Frames(10);
  EXPECT_EQ(s.walks(), before);
  EXPECT_FALSE(game.engine->Busy());
}

TEST_F(EngineTest, WhatAControllerMovesIsHitWhereItNowIs) {
  game.Load(R"(
scene: T
root:
  controllers: [{ class: Probe, fields: { Rect: /button } }]
  children:
    - { name: button, size: [100, 100], tap: [Probe.A] }
)");
  game.Frames(1);
  const engine::Scene& s = *game.engine->scene();
  const engine::Node* button = s.root->children[0].get();
  ASSERT_EQ(s.HitTest({0, 0}), button);
  // Through the controller's interface only, between frames.
  game.Get<Probe>().Rect.SetLocalPosition({300, 0, 0});
  // No frame has run since the move, so the hit test must not rely on places worked out in the
  // last frame.
  EXPECT_EQ(s.HitTest({0, 0}), nullptr);
  EXPECT_EQ(s.HitTest({300, 0}), button);
}

}  // namespace

namespace {

TEST_F(EngineTest, TheReachableControlThatCallsAHandlerIsTheTopmostAFingerLandsOn) {
  game.Load(R"(
scene: T
root:
  controllers: [{ class: Probe }]
  children:
    - { name: low, size: [200, 200], tap: [Probe.A] }
    - { name: high, size: [200, 200], tap: [Probe.B, Probe.A] }
    - { name: under, pos: [0, 400], size: [100, 100], tap: [Probe.Say] }
    - { name: lid, pos: [0, 400], size: [300, 300], cover: true }
)");
  engine::Scene& s = *game.engine->scene();
  struct Case {
    const char* handler;
    const char* path;  // "" when none is reachable
  } cases[] = {{"A", "/high"}, {"B", "/high"}, {"Say", ""}, {"Store", ""}};
  // A is called by both low and high, which cover the same area, and the later one lies on top. It
  // counts although it comes second in high's list. Say has a control, but the lid covers it, and
  // Store has none.
  for (const Case& c : cases) {
    engine::Node* n = s.Reachable("Probe", c.handler);
    EXPECT_EQ(n ? n->Path() : "", c.path) << c.handler;
  }
}

}  // namespace

namespace {

// A counter set by its handlers, for pictures that follow it.
class Lamp : public Controller {
 public:
  // Static, so its value outlives a scene and a test; Follow sets it back to 0 before each one.
  static inline std::int32_t Level = 0;
  void Raise() { Level = 1; }
  void Lower() { Level = 0; }
  // The delayed call finds its handler by name, so Raise has to be in the table below.
  void RaiseLater() { Invoke("Raise", 0.5f); }
  static const ClassInfo& Info() {
    using Self = Lamp;
    // Built once, on the first call, and shared from then on. The names given here are what scenes
    // use, as in Lamp.Raise or Lamp.Level, and the counter is registered by address, so tests can
    // see direct writes to it.
    static const ClassInfo info = ClassTable<Self>("Lamp")
        .Var("Level", &Level)
        .Handler("Raise", &Self::Raise)
        .Handler("Lower", &Self::Lower)
        .Handler("RaiseLater", &Self::RaiseLater)
        .Build();
    return info;
  }
};

// The lit object is not marked inactive, so only its shown_while test can hide it at the start.
// Its track covers 60 units in one second, one unit a frame.
const char* kFollowScene = R"(
scene: T
root:
  controllers: [{ class: Lamp }, { class: Probe }]
  children:
    - { name: up, pos: [-200, 0], size: [100, 100], tap: [Lamp.Raise] }
    - { name: down, pos: [200, 0], size: [100, 100], tap: [Lamp.Lower] }
    - { name: later, pos: [0, -200], size: [100, 100], tap: [Lamp.RaiseLater] }
    - name: lit
      shown_while: "Lamp.Level == 1"
      anim:
        length: 1
        tracks: [ { prop: x, keys: [[0, 0], [1, 60]] } ]
        events: [ { at: 0, do: [Probe.A] } ]
)";

// The override must call the base SetUp itself, or Probe would not be registered nor its calls
// cleared. The counter starts at 0, for which lit is hidden.
struct Follow : EngineTest {
  void SetUp() override {
    EngineTest::SetUp();
    engine::ClassRegistry::Instance().Add(Lamp::Info());
    Lamp::Level = 0;
  }
};

// The picture follows the counter in the frame that changes it, whatever
// in the frame changed it, and plays from its start each time it appears.
TEST_F(Follow, ShownWhileFollowsTheCounterAtTheEndOfEveryFrame) {
  game.Load(kFollowScene);
  EXPECT_FALSE(game.Active("/lit")) << "from the first frame, whatever the file says";
  game.Tap("/up");
  EXPECT_TRUE(game.Active("/lit")) << "at the end of the frame of the tap";
  EXPECT_FLOAT_EQ(game.Pos("/lit").x, 0);
  game.Frames(30);
  // Thirty frames give x 30, and the tolerance of 1.5 allows for one frame of difference in when
  // playing begins.
  EXPECT_NEAR(game.Pos("/lit").x, 30, 1.5);
  game.Tap("/down");
  EXPECT_FALSE(game.Active("/lit"));
  game.Frames(5);
  EXPECT_FALSE(game.Active("/lit"));
  game.Tap("/up");
  EXPECT_TRUE(game.Active("/lit"));
  EXPECT_FLOAT_EQ(game.Pos("/lit").x, 0) << "shown again: from its start";
  // Gives the start event of the second showing a frame to run in before the calls are compared.
  game.Frames(1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A", "A"})) << "its start event fires on each showing";
}

TEST_F(Follow, ADelayedCallAndACounterSetBetweenFramesShowInTheFrameTheyHappenIn) {
  game.Load(kFollowScene);
  game.Tap("/later");
  // Half a second is 30 frames: 28 are too few, and the two that follow reach it.
  game.Frames(28);
  EXPECT_FALSE(game.Active("/lit"));
  game.Frames(2);  // the call falls due in the thirtieth frame after the tap's
  EXPECT_TRUE(game.Active("/lit"));
  // Written without any handler or tap, so only a check made in every frame can notice it. The
  // test asks for exactly 1, so 2 hides the object.
  Lamp::Level = 2;  // as a script's `set` does
  game.Frames(1);
  EXPECT_FALSE(game.Active("/lit"));
}

TEST_F(Follow, ShownWhileMayNotStandBesideShownIfAndReadsTheSameTests) {
  struct Case {
    const char* keys;
    const char* error;
  } cases[] = {
      {"shown_if: \"Lamp.Level == 1\", shown_while: \"Lamp.Level == 0\"", "has both shown_if and shown_while"},
      {"shown_while: \"Lamp.Level == 0\", shown_if: \"Lamp.Level == 1\"", "has both shown_if and shown_while"},
      {"shown_while: \"Lamp.Level = 1\"", "expected \"CLASS.COUNTER == N\" in shown_while"},
      {"shown_while: \"Lamp.Level == one\"", "shown_while needs a whole number after '=='"},
      {"shown_while: \"Lamp.Dim == 1\"", "unknown counter Lamp.Dim"},
      {"shown_while: \"Nope.Level == 1\"", "unknown class Nope"},
  };
  for (const Case& c : cases) {
    // The object stands on the fourth line of this text, which is the line each error must name.
    // The first two cases swap the keys to show that their order does not matter.
    auto errors = game.TryLoad(std::string("scene: T\nroot:\n  children:\n    - { name: lit, ") + c.keys + " }\n");
    ASSERT_EQ(errors.size(), 1u) << c.keys;
    EXPECT_NE(errors[0].find("test.yaml:4: error: "), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
  }
}

// With no back control within reach, Back presses the topmost reachable
// control the content marks `menu:`, whatever it calls.
TEST_F(EngineTest, BackWithNothingToClosePressesTheTopmostMenuControl) {
  // The two flags decide which controls are within reach. The spare control comes before the icon
  // in the scene and so counts as lying under it, though the two do not overlap.
  struct Case {
    const char* name;
    bool showBack, showIcon;
    std::vector<std::string> calls;
  } cases[] = {{"the menu's icon", false, true, {"Later"}},
               {"a back control first", true, true, {"B"}},
               {"the icon hidden: the one under it", false, false, {"Load"}}};
  for (const Case& c : cases) {
    // Loaded afresh for each case, which also drops the delayed call that Later made in the first
    // one. The plain control is marked false and must never be chosen.
    game.Load(R"(
scene: T
root:
  controllers: [{ class: Probe }]
  children:
    - { name: spare, pos: [0, 300], size: [100, 100], menu: yes, tap: [Probe.Load] }
    - { name: icon, pos: [300, 580], size: [100, 100], menu: true, tap: [Probe.Later] }
    - { name: close, pos: [-255, 570], size: [170, 90], back: true, tap: [Probe.B] }
    - { name: plain, pos: [0, -300], size: [100, 100], menu: false, tap: [Probe.A] }
)");
    game.Node("/close").active = c.showBack;
    game.Node("/icon").active = c.showIcon;
    // Only the calls made by the one frame below are compared.
    Probe::calls.clear();
    engine::FrameInput in;
    in.back = true;
    game.engine->Frame(in, 1.0f / 60.0f);
    EXPECT_EQ(Calls(), c.calls) << c.name;
  }
}

TEST_F(EngineTest, AMenuMarkNeedsATap) {
  auto errors = game.TryLoad("scene: T\nroot:\n  children:\n    - { name: icon, size: [10, 10], menu: true }\n");
  ASSERT_EQ(errors.size(), 1u);
  // The whole message is compared, so its wording, the line and the object's name are all fixed
  // here.
  EXPECT_EQ(errors[0], "test.yaml:4: error: 'menu' marks a control; 'icon' has no 'tap'");
}

}  // namespace
