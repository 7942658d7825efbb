// The clip catalogue and its synthesis, and playback through SDL2_mixer
// (on SDL's dummy audio driver, which mixes without a sound card).

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/sdl/Audio.h"
#include "platform/sdl/Synth.h"

namespace fs = std::filesystem;

namespace {

// Loads the catalogue on the first call and keeps it in a static, so later calls get the same
// object. The references and Find pointers the tests take from it therefore stay valid for the
// rest of the run.
const engine::SoundCatalogue& Shipped() {
  static const engine::SoundCatalogue c = engine::SoundCatalogue::Load(std::string(ESCAPE_CONTENT_DIR) + "/sounds/sounds.yaml");
  return c;
}

// Root mean square over samples [from, to). `to` is cut to the end of the clip, and an empty or
// reversed range gives 0 instead of dividing by zero. The sum is kept in double so that long
// ranges lose little precision.
float Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  to = std::min(to, s.size());
  for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return to > from ? static_cast<float>(std::sqrt(sum / double(to - from))) : 0.0f;
}

// Sign changes a second: a rough measure of how high a sound is.
float Crossings(const std::vector<float>& s, int rate) {
  int n = 0;
  // Zero counts as positive, so a run of exact zeros adds no crossings. A pure tone crosses twice
  // a cycle: 1000 Hz gives about 2000 a second.
  for (std::size_t i = 1; i < s.size(); ++i) n += (s[i - 1] < 0) != (s[i] < 0);
  return static_cast<float>(n) * static_cast<float>(rate) / static_cast<float>(s.size());
}

TEST(SdlSound, EveryClipTheContentNeedsIsAShortAudibleSynthesisedSound) {
  const char* names[] = {"click", "snip",  "wind", "door",  "drum",  "bigdrum", "chime",   "thud", "crumble",
                         "drawer", "splash", "whoosh", "pop", "knock", "rustle", "fanfare", "beep", "buzz"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const engine::ClipSpec* recipe = Shipped().Find(name);
    ASSERT_NE(recipe, nullptr);
    // An empty `file` means the clip comes from its layers and not from a recording.
    EXPECT_TRUE(recipe->file.empty());
    auto s = sdl::Synthesize(*recipe, 22050);
    EXPECT_GT(s.size(), 22050u / 100);   // at least 10 ms
    EXPECT_LT(s.size(), 22050u * 3);     // at most 3 s
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 0.951f);  // never clips
    // Fades out: the last 5 ms are near silence.
    EXPECT_LT(Rms(s, s.size() - 110, s.size()), 0.02f);
  }
}

TEST(SdlSound, SynthesisFollowsItsDescription) {
  const int rate = 44100;
  auto drum = sdl::Synthesize(*Shipped().Find("drum"), rate);
  auto click = sdl::Synthesize(*Shipped().Find("click"), rate);
  EXPECT_LT(Crossings(drum, rate), 600.0f);
  EXPECT_GT(Crossings(click, rate), 1500.0f);
  // The same description always gives the same samples.
  EXPECT_EQ(sdl::Synthesize(*Shipped().Find("wind"), rate), sdl::Synthesize(*Shipped().Find("wind"), rate));

  auto cat = engine::SoundCatalogue::Parse(R"(
sounds:
  tone: { layers: [ { wave: sine, freq: 1000, attack: 0.01, hold: 0.2, release: 0.05, gain: 0.5 } ] }
  twice: { layers: [ { wave: square, freq: 500, attack: 0.001, hold: 0.05, release: 0.01, gain: 0.5, repeat: 2, every: 0.2 } ] }
)", "t.yaml");
  auto tone = sdl::Synthesize(*cat.Find("tone"), rate);
  // Attack, hold and release add up: 0.01 + 0.2 + 0.05 = 0.26 s.
  EXPECT_NEAR(static_cast<float>(tone.size()) / rate, 0.26f, 0.001f);
  EXPECT_NEAR(Crossings(tone, rate), 2000.0f, 20.0f);  // 1000 Hz
  // The window runs from sample 4510 to 8820, about 0.10 to 0.20 s, well between the end of the
  // attack (0.01 s) and the start of the release (0.21 s). A sine of amplitude 0.5 has an RMS of
  // 0.5 / sqrt(2), about 0.354.
  EXPECT_NEAR(Rms(tone, 4410 + 100, 4410 + 4410), 0.5f / std::sqrt(2.0f), 0.01f);  // during the hold
  EXPECT_LT(Rms(tone, 0, 20), 0.05f);  // the attack starts from silence
  auto twice = sdl::Synthesize(*cat.Find("twice"), rate);
  // The second burst starts at `every` = 0.2 s and lasts 0.001 + 0.05 + 0.01 = 0.061 s, so the
  // clip ends at 0.261 s.
  EXPECT_NEAR(static_cast<float>(twice.size()) / rate, 0.261f, 0.002f);
  EXPECT_GT(Rms(twice, 441, 2205), 0.3f);          // first burst
  // Samples 3528 to 8379 are 0.08 to 0.19 s: after the first burst ends at 0.061 s and before the
  // second starts at 0.2 s (sample 8820).
  EXPECT_LT(Rms(twice, 3528, 8379), 0.001f);       // silence between
  EXPECT_GT(Rms(twice, 8820 + 441, 8820 + 2205), 0.3f);  // second burst
}

std::string ReadAll(const fs::path& p) {
  // Binary mode keeps the bytes as they are on disk, since the callers compare whole files. A file
  // that cannot be opened reads as an empty string.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A mono 16-bit WAV of `n` samples of a square wave.
void WriteWav(const fs::path& p, int rate, int n) {
  std::ofstream f(p, std::ios::binary);
  // Writes the value's bytes in the host's order, which is what WAV's little-endian fields need on
  // a little-endian machine.
  auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f << "RIFF";
  // The RIFF size leaves out the 8 bytes written up to its own end: 4 for WAVE, 24 for the fmt
  // chunk, 8 for the data chunk's header, then 2 bytes a sample. 4410 samples give 8856.
  u32(static_cast<std::uint32_t>(36 + n * 2));
  f << "WAVEfmt ";
  // The fmt chunk: 16 bytes long, PCM, one channel, sample rate, bytes a second, bytes a frame,
  // bits a sample.
  u32(16), u16(1), u16(1), u32(static_cast<std::uint32_t>(rate)), u32(static_cast<std::uint32_t>(rate * 2)), u16(2), u16(16);
  f << "data";
  u32(static_cast<std::uint32_t>(n * 2));
  for (int i = 0; i < n; ++i) u16(static_cast<std::uint16_t>((i / 20) % 2 ? 8000 : -8000));
}

// Gives each test a small content directory of its own under the temporary directory, named by
// process id so that parallel runs do not collide. It is removed after the test.
struct SdlAudio : ::testing::Test {
  void SetUp() override {
    // Must be set before a test opens the audio, because SDL reads the variable when it picks its
    // driver.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dir = fs::temp_directory_path() / ("sdl_audio_" + std::to_string(getpid()));
    fs::create_directories(dir / "sounds");
    WriteWav(dir / "sounds" / "ding.wav", 22050, 4410);
    // The stream is a temporary, so the file is flushed and closed by the end of this statement.
    // `lost` names a file that is deliberately not written.
    std::ofstream(dir / "sounds" / "sounds.yaml")
        << "sounds:\n"
           "  long: { layers: [ { wave: sine, freq: 300, hold: 2.0, release: 0.1 } ] }\n"
           "  ding: { file: sounds/ding.wav }\n"
           "  lost: { file: sounds/none.wav }\n";
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(SdlAudio, EveryClipIsPlayedOverWhatPlaysAlreadyAndNoneIsDropped) {
  sdl::Audio audio(dir.string());
  std::string error;
  ASSERT_TRUE(audio.Open(&error)) << error;
  // Taken before anything plays, so that first + 20 clips are sure to need more channels than
  // there were at the start.
  const std::int32_t first = audio.channels();
  std::set<int> channels;
  for (int i = 0; i < first + 20; ++i) {
    int ch = audio.Play("long");
    ASSERT_GE(ch, 0) << "clip " << i << " dropped";
    channels.insert(ch);
  }
  // Two seconds long each: all of them still play, each on its own channel.
  EXPECT_EQ(channels.size(), static_cast<std::size_t>(first + 20));
  EXPECT_GE(audio.channels(), first + 20);
  EXPECT_GE(audio.Play("ding"), 0);  // a WAV file from the content
  // A catalogued clip whose file is missing and a name not in the catalogue both return -1.
  EXPECT_EQ(audio.Play("lost"), -1);
  EXPECT_EQ(audio.Play("nothing-of-that-name"), -1);
}

TEST_F(SdlAudio, VolumeAndMuteAreKeptAndRememberedInTheirOwnFile) {
  sdl::Audio audio(dir.string());
  ASSERT_TRUE(audio.Open(nullptr));
  audio.SetVolume(1.7f);
  EXPECT_EQ(audio.volume(), 1.0f);
  audio.SetVolume(0.25f);
  audio.SetMuted(true);
  // Passing -1 asks SDL2_mixer for the master volume without changing it.
  EXPECT_EQ(Mix_MasterVolume(-1), 0);
  audio.SetMuted(false);
  // Unmuting brings back the volume set before: 0.25 of the mixer's maximum of 128 is 32.
  EXPECT_EQ(Mix_MasterVolume(-1), 32);

  const std::string path = sdl::DesktopPrefs::PathBeside((dir / "prefs.txt").string());
  EXPECT_EQ(fs::path(path).parent_path(), dir);
  EXPECT_NE(path, (dir / "prefs.txt").string());
  // Nothing has been saved yet, so a missing file reports `loaded` as false.
  EXPECT_FALSE(sdl::DesktopPrefs::Load(path).loaded);
  sdl::DesktopPrefs p;
  p.volume = 0.3f;
  p.muted = true;
  ASSERT_EQ(p.Save(path), "");
  auto back = sdl::DesktopPrefs::Load(path);
  EXPECT_TRUE(back.loaded);
  EXPECT_EQ(back.problem, "");
  EXPECT_FLOAT_EQ(back.volume, 0.3f);
  EXPECT_TRUE(back.muted);
  // The store's lines under a header of their own; no temporary file left.
  EXPECT_EQ(ReadAll(path), "# escape-room sound settings\nmuted=1\nvolume=30\n");
  back.muted = false;
  ASSERT_EQ(back.Save(path), "");
  EXPECT_FALSE(sdl::DesktopPrefs::Load(path).muted);
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// Whatever else is where the sound settings go is someone else's: it is not
// read (nor waited for), never replaced, and the reason is given.
TEST_F(SdlAudio, TheSoundSettingsFileIsReadAndReplacedOnlyWhenItIsTheGames) {
  struct Case {
    const char* what;
    void (*make)(const fs::path&);
    const char* says;  // null: the file is ours, read and then replaced by `upgraded`
    float volume = 0;
    bool muted = false;
    const char* upgraded = nullptr;
  };
  const char* notOurs = "is not this game's sound settings file (its first line is not '# escape-room sound settings')";
  const Case cases[] = {
      {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is a pipe, not a file"},
      {"someone's notes",
       [](const fs::path& p) { std::ofstream(p) << "buy milk\nvolume=10\n"; },
       notOurs},
      {"a file of ours grown huge",
       [](const fs::path& p) { std::ofstream(p) << "# escape-room sound settings\n" << std::string(1 << 20, '#'); },
       "is larger than a sound settings file (at most 4096 bytes)"},
      {"a link to an endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "is a link to a device, not a file"},
      // Earlier builds wrote a fraction and no header: still ours.
      {"a file of an earlier build", [](const fs::path& p) { std::ofstream(p) << "volume=0.35\nmuted=1\n"; }, nullptr,
       0.35f, true, "# escape-room sound settings\nmuted=1\nvolume=35\n"},
      {"an earlier build's file, edited by hand",
       [](const fs::path& p) { std::ofstream(p) << "muted=true\nvolume=0.006"; }, nullptr, 0.01f, true,
       "# escape-room sound settings\nmuted=1\nvolume=1\n"},
      {"an earlier build's lines and one of someone else's",
       [](const fs::path& p) { std::ofstream(p) << "volume=0.5\nmuted=0\ntheme=dark\n"; }, notOurs},
      {"an earlier build's keys with a volume it could not read",
       [](const fs::path& p) { std::ofstream(p) << "volume=loud\nmuted=0\n"; }, notOurs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir / "mine-desktop.txt";
    // Clears what the previous case left. On a symbolic link this removes the link, not its
    // target.
    fs::remove(path);
    c.make(path);
    // symlink_status looks at the link itself. Following it would report the device behind it, and
    // a link swapped for something else could go unnoticed.
    const auto before = fs::symlink_status(path).type();
    // Only a regular file is read: reading the pipe would wait for a writer, and the link to
    // /dev/zero has no end.
    const std::string text = fs::is_regular_file(fs::symlink_status(path)) ? ReadAll(path) : "";

    sdl::DesktopPrefs p = sdl::DesktopPrefs::Load(path);
    if (!c.says) {
      EXPECT_TRUE(p.loaded);
      EXPECT_EQ(p.problem, "");
      EXPECT_FLOAT_EQ(p.volume, c.volume);
      EXPECT_EQ(p.muted, c.muted);
      // Saving rewrites the old form with the header and a whole percentage: 0.35 becomes 35, and
      // 0.006, loaded as 0.01, becomes 1.
      ASSERT_EQ(p.Save(path), "");
      EXPECT_EQ(ReadAll(path), c.upgraded);
      continue;
    }
    EXPECT_FALSE(p.loaded);
    EXPECT_EQ(p.problem, path.string() + " " + c.says +
                             "; it is left alone and the sound settings are kept for this session only");
    p.muted = true;
    // The refusal from Load stays with the object: Save returns the same reason, and the checks
    // below make sure the path still holds what it held.
    EXPECT_EQ(p.Save(path), p.problem);
    EXPECT_EQ(fs::symlink_status(path).type(), before);
    if (!text.empty()) {
      EXPECT_EQ(ReadAll(path), text);
    }
  }

  // A line of ours that cannot be read keeps its default; the file is still ours to replace.
  const fs::path path = dir / "ours-desktop.txt";
  // The header alone marks the file as the game's, so the bad volume falls back to 0.8, saved as
  // 80, while `muted` is still read.
  std::ofstream(path) << "# escape-room sound settings\nmuted=1\nvolume=loud\n";
  sdl::DesktopPrefs p = sdl::DesktopPrefs::Load(path);
  EXPECT_TRUE(p.loaded);
  EXPECT_TRUE(p.muted);
  EXPECT_FLOAT_EQ(p.volume, 0.8f);
  ASSERT_EQ(p.Save(path), "");
  EXPECT_EQ(ReadAll(path), "# escape-room sound settings\nmuted=1\nvolume=80\n");
}

}  // namespace
