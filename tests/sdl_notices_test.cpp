// The window's notice area: a failed save until a later one succeeds, a
// damaged store once at the start, the sound's state for a second.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Settings.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/sdl/Notices.h"
#include "tests/support/Probe.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// Drives the notice area with made-up clock times, so messages can expire without any waiting. In
// the first tests a session works on a preferences file under a scratch folder, the notices attach
// to that session, and the test then moves the time forward by hand, ticking the session before
// asking the notices to update. The last two tests go through a whole desktop application instead,
// on SDL drivers picked by environment variables. Each test gets its own emptied folder, removed
// again afterwards.
struct NoticeArea : testing::Test {
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder; the
    // removal below clears what an aborted run with the same id left.
    dir = fs::temp_directory_path() / ("sdl_notices_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(NoticeArea, AFailedSaveShowsUntilALaterFlushSucceeds) {
  // A regular file in the place of a parent folder makes the save fail with "Not a directory",
  // whatever rights the user running the test has.
  std::ofstream(dir / "blocked") << "a file where the folder should be";
  engine::Settings s;
  s.Set("autosave_seconds", "1");
  engine::Observer quiet;
  engine::Session session(s, (dir / "blocked" / "prefs.txt").string(), quiet, 0);
  engine::FilePrefsStore& store = session.store();
  sdl::Notices n;
  n.Attach(session, 0);
  EXPECT_EQ(n.Lines(0), Lines{});

  store.Set("A", 1);
  // The autosave delay counts from the tick that sees the change, not from time 0: 0.5 plus 1
  // second gives the wake at 1.5.
  session.Tick(0.5);
  EXPECT_FALSE(n.Update(0.5));
  EXPECT_EQ(session.NextWake(), 1.5) << "the window wakes for the autosave";
  session.Tick(1.5);
  EXPECT_TRUE(n.Update(1.5));
  EXPECT_EQ(n.Lines(1.5), Lines{"Progress could not be saved: Not a directory"});
  EXPECT_EQ(n.Lines(100), n.Lines(1.5)) << "it stays";

  // With the file gone the path can be created, but the message must wait for a save that
  // succeeds. The change is seen at 2, so the save is due at 3 and 2.9 still shows the failure.
  fs::remove(dir / "blocked");
  store.Set("A", 2);
  session.Tick(2);
  n.Update(2);
  session.Tick(2.9);
  EXPECT_EQ(n.Lines(2.9), Lines{"Progress could not be saved: Not a directory"});
  session.Tick(3);
  EXPECT_TRUE(n.Update(3));
  EXPECT_EQ(n.Lines(3), Lines{});
  EXPECT_EQ(store.ReadDisk(), (std::map<std::string, std::int32_t>{{"A", 2}}));
}

TEST_F(NoticeArea, TheSoundStateShowsForASecondAndADamagedStoreForAWhile) {
  std::ofstream(dir / "prefs.txt") << "A=1\njunk\n";
  engine::Observer quiet;
  engine::Session session(engine::Settings(), (dir / "prefs.txt").string(), quiet, 0);
  sdl::Notices n;
  n.Attach(session, 10);
  ASSERT_EQ(n.Lines(10).size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // leaves the end of the copy's name open.
  EXPECT_EQ(n.Lines(10)[0].rfind("Some saved progress could not be read; a copy was kept as " + (dir / "prefs.txt").string() + ".damaged-", 0), 0u);
  EXPECT_EQ(n.Lines(10 + sdl::Notices::kOpenSeconds), Lines{}) << "told once";

  n.SoundChanged(true, 0.7f, 20);
  EXPECT_EQ(n.Lines(20.5), Lines{"Sound off (M turns it on)"});
  // The end is exclusive: shown at 20 for one second, the line is still there at 20.5 and gone at
  // exactly 21.
  EXPECT_EQ(n.NextWake(20.5), 21) << "the window wakes to take it away";
  EXPECT_EQ(n.Lines(21), Lines{});
  n.SoundChanged(false, 0.7f, 30);
  EXPECT_EQ(n.Lines(30), Lines{"Sound on, volume 70%"});
}

// What the store tells after the area was attached shows when it comes: a
// value rejected at the restore, a copy aside that succeeded on a retry.
TEST_F(NoticeArea, AStoreNoticeThatComesLaterShowsForAWhile) {
  const std::string header = "# escape-room saved progress (format 2)\n";
  std::ofstream(dir / "prefs.txt") << header << "K=5\n# end 1\n";
  engine::Observer quiet;
  {
    engine::Session session(engine::Settings(), (dir / "prefs.txt").string(), quiet, 0);
    sdl::Notices n;
    n.Attach(session, 0);
    EXPECT_EQ(n.Lines(0), Lines{});
    // The file itself reads without complaint, so nothing shows at first; rejecting a value
    // afterwards is what raises the notice, and its time runs from the update at 1.
    EXPECT_NE(session.store().Reject("K", 0), "");
    EXPECT_TRUE(n.Update(1));
    ASSERT_EQ(n.Lines(1).size(), 1u);
    EXPECT_EQ(n.Lines(1)[0].rfind("Some saved progress could not be read; a copy was kept as ", 0), 0u) << n.Lines(1)[0];
    EXPECT_EQ(n.Lines(1 + sdl::Notices::kOpenSeconds), Lines{}) << "for a while, from when it came";
    EXPECT_FALSE(n.Update(2)) << "told once";
  }
  // No file can grow: the copy aside fails at the start, then succeeds.
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "prefs.txt") << header << "K=oops\n";
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
  // the write fails with an error the store can report.
  auto handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit none = saved;
  // Only the soft limit drops to 0. The hard limit stays, so an unprivileged process may raise the
  // soft one again.
  none.rlim_cur = 0;
  ::setrlimit(RLIMIT_FSIZE, &none);
  engine::Session session(engine::Settings(), (dir / "prefs.txt").string(), quiet, 0);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Restored after the limit, so no write can meet the limit with the default action in force.
  std::signal(SIGXFSZ, handler);
  sdl::Notices n;
  n.Attach(session, 0);
  EXPECT_EQ(n.Lines(0), Lines{"Some saved progress could not be read, and progress will not be saved"});
  // Files can grow again here, so the flush gets the copy aside made, and the next update replaces
  // the earlier warning instead of adding a second line.
  EXPECT_EQ(session.FlushNow(), "");
  EXPECT_TRUE(n.Update(10));
  ASSERT_EQ(n.Lines(10).size(), 1u);
  EXPECT_EQ(n.Lines(10)[0].rfind("Some saved progress could not be read; a copy was kept as ", 0), 0u) << n.Lines(10)[0];
}

// In a real window the key changes what is on screen, with no audio device.
TEST_F(NoticeArea, PressingMChangesTheTopOfTheScreen) {
  // SDL reads these variables when its subsystems start, so they must be set before Init.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::ClassRegistry::Instance().Add(Probe::Info());
  DesktopOptions o;
  o.settings.Set("content", ESCAPE_CONTENT_DIR);
  o.window = "360x640";
  o.prefsPath = (dir / "prefs.txt").string();
  sdl::DesktopApp app(o);
  ASSERT_EQ(app.Init(), 0);
  ASSERT_EQ(app.StartText("scene: T\nroot:\n  children:\n    - { name: all, size: [720, 1280], draw: { shape: rect, fill: \"#ffffff\" } }\n"), 0);
  auto topStrip = [&] {
    SDL_Surface* s = app.Capture();
    std::vector<std::uint32_t> px;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < s->w; ++x) px.push_back(static_cast<std::uint32_t*>(s->pixels)[y * s->pitch / 4 + x]);
    // The captured surface belongs to the caller; the pixels are copied out before it is freed.
    SDL_FreeSurface(s);
    return px;
  };
  const auto before = topStrip();
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_m;
  app.HandleEvent(key);
  EXPECT_TRUE(app.audio().muted());
  EXPECT_NE(topStrip(), before);
  EXPECT_EQ(app.notices().Lines(0 + 1e9), Lines{}) << "gone after its second";
}

TEST_F(NoticeArea, WithNoSoundDeviceTheStartSaysTheGamePlaysSilently) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  // An unknown driver name makes opening the audio device fail, yet Init must still return 0:
  // missing sound does not stop the start.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  DesktopOptions o;
  o.settings.Set("content", ESCAPE_CONTENT_DIR);
  o.window = "360x640";
  o.prefsPath = (dir / "prefs.txt").string();
  sdl::DesktopApp app(o);
  ASSERT_EQ(app.Init(), 0);
  ASSERT_FALSE(app.audio().isOpen());
  // Counter ticks divided by ticks per second give seconds. Taken after Init, this time is no
  // earlier than the notice's start, so adding kOpenSeconds reaches its end.
  const double now = static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
  EXPECT_EQ(app.notices().Lines(now), Lines{"No sound device: playing silently"});
  EXPECT_EQ(app.notices().Lines(now + sdl::Notices::kOpenSeconds), Lines{}) << "told once";
}

}  // namespace
