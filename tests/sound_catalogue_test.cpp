// The sound catalogue is read by one reader: a bad entry is refused with its
// file and line, and the scene loader checks clip names against the same
// reading, with the same message.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/core/ClassRegistry.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/SoundCatalogue.h"
#include "tests/support/Probe.h"

namespace fs = std::filesystem;

namespace {

// Feeds small catalogues to the sound catalogue reader and to the scene loader and compares the
// messages they give. The first test parses text from memory under a made-up file name, and each
// case must throw an error that starts with file and line and names the fault. The fixture tests
// write real files and load a one-controller scene against them, so that the loader's errors can
// be set beside the reader's own.
TEST(SoundCatalogue, ABadCatalogueIsRefusedWithItsFileAndLine) {
  struct Case {
    const char* yaml;
    const char* where;
    const char* what;
  };
  const Case cases[] = {
      {"sounds:\n  a: { layers: [ { wave: organ, freq: 100 } ] }\n", "c.yaml:2:", "unknown wave"},
      {"sounds:\n  a:\n    layers:\n      - { wave: sine, freq: -5 }\n", "c.yaml:4:", "freq"},
      {"sounds:\n  a: { layers: [ { wave: sine, fre: 100 } ] }\n", "c.yaml:2:", "unknown layer key 'fre'"},
      {"sounds:\n  a: {}\n", "c.yaml:2:", "either file: or layers:"},
      {"sounds:\n  a: { file: a.wav, gain: 99 }\n", "c.yaml:2:", "gain must be between"},
      {"sounds:\n  a: { file: a.wav }\n  a: { file: b.wav }\n", "c.yaml:3:",
       "the key 'a' is given twice in one mapping (lines 2 and 3)"},
      {"clips:\n  a: {}\n", "c.yaml:1:", "a sound catalogue is a mapping 'sounds:' of clip names"},
  };
  for (const Case& c : cases) {
    try {
      engine::SoundCatalogue::Parse(c.yaml, "c.yaml");
      // Reached only when Parse returns without throwing. It is not fatal, so the remaining cases
      // are still tried.
      ADD_FAILURE() << "accepted: " << c.yaml;
    } catch (const std::runtime_error& e) {
      std::string m = e.what();
      // A result of 0 means the message begins with the place, not merely that it contains it
      // somewhere.
      EXPECT_EQ(m.rfind(c.where, 0), 0u) << m;
      EXPECT_NE(m.find(c.what), std::string::npos) << m;
    }
  }
}

struct CatalogueFile : ::testing::Test {
  void SetUp() override {
    // The scene text in LoadWith names the class Probe, so the class is registered before a test
    // loads it.
    engine::ClassRegistry::Instance().Add(Probe::Info());
    dir = fs::path(::testing::TempDir()) / ("catalogue-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is handed to a reader.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  // Probe plays two clips.
  static std::vector<std::string> LoadWith(const std::string& catalogue, const std::string& clip) {
    engine::LoadOptions options;
    options.catalogue = catalogue;
    // The clip under test goes first and "knock" second, so a catalogue must define knock for the
    // scene to load without errors. The controller stands on the third line of the text, hence
    // t.yaml:3 in the expected message.
    return engine::LoadSceneText("scene: T\nroot:\n  controllers: [{ class: Probe, clips: [" + clip + ", knock] }]\n",
                                 "t.yaml", options)
        .errors;
  }
  fs::path dir;
};

TEST_F(CatalogueFile, TheLoaderChecksClipNamesAgainstTheSameReading) {
  const std::string good = Write("good.yaml", "sounds:\n  knock: { layers: [ { wave: noise, release: 0.1 } ] }\n");
  EXPECT_EQ(LoadWith(good, "knock"), std::vector<std::string>{});
  auto unknown = LoadWith(good, "tick");
  // Exactly one error shows that only tick was refused and knock was found. It also guards the
  // index below.
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0], "t.yaml:3: error: unknown clip 'tick' (not in the sound catalogue)");
}

TEST_F(CatalogueFile, ACatalogueFaultStopsTheLoadWithTheReadersOwnMessage) {
  const std::string bad = Write("bad.yaml", "sounds:\n  knock: { layers: [ { wave: organ } ] }\n");
  // Stays empty if Load does not throw, and the comparison with the literal message then fails.
  std::string expected;
  try {
    engine::SoundCatalogue::Load(bad);
  } catch (const std::runtime_error& e) {
    expected = e.what();
  }
  EXPECT_EQ(expected, bad + ":2: error: unknown wave 'organ' (sine, square, saw, triangle or noise)");
  // The catalogue's fault must be the only error: no complaint about the clip name may follow it,
  // although knock stands in the faulty entry.
  EXPECT_EQ(LoadWith(bad, "knock"), std::vector<std::string>{expected});
}

}  // namespace
