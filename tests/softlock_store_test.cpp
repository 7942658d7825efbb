// Stores as the game writes them, and stores with one value it never writes:
// every value the game writes restores as it was, and from a store with any
// one value out of its key's range the ending can still be reached.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "Scripts/SaveLoadScript.h"
#include "platform/files/AtomicFile.h"
#include "platform/prefs/FilePrefsStore.h"
#include "tests/support/Player.h"
#include "tests/support/Solver.h"

namespace fs = std::filesystem;
using engine::FilePrefsStore;
using testing_support::Player;
using testing_support::Solver;

namespace {

class StoreFolder : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::path(testing::TempDir()) / "softlock-store-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = (dir_ / "prefs.txt").string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::map<std::string, std::int32_t> Disk() const {
    std::string why;
    auto values = FilePrefsStore(path_).ReadDisk(&why);
    EXPECT_TRUE(values.has_value()) << why;
    return values.value_or(std::map<std::string, std::int32_t>{});
  }
  int DamagedCopies() const {
    int n = 0;
    for (auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind("prefs.txt.damaged-", 0) == 0) ++n;
    return n;
  }
  // As a player starts the game again: killed, launched, the game scene begun.
  static void StartAgain(Player& p) {
    p.Restart();
    p.Launch("Opening");
    p.Settle();
    p.Press("EndScript.NextScene");
    p.Settle();
  }

  fs::path dir_;
  std::string path_;
};

std::int32_t* CounterOf(const std::string& key) {
  for (const auto& k : SaveLoadScript::Keys())
    if (key == k.key) return k.counter;
  return nullptr;
}

// Before every step of the whole game: the store holds only known values,
// and a start from it brings each counter back as stored (a held item,
// selected or just shown, as held), with no copy aside.
TEST_F(StoreFolder, EveryValueTheGameWritesRestoresAsItWas) {
  Player p(path_);
  Solver solver(p);
  int checked = 0;
  solver.BeforeStep([&](int step) {
    SCOPED_TRACE("before step " + std::to_string(step));
    const auto disk = Disk();
    for (const auto& v : SaveLoadScript::Values()) {
      auto it = disk.find(v.key);
      if (it == disk.end()) continue;
      EXPECT_GE(it->second, v.low) << v.key;
      EXPECT_LE(it->second, v.high) << v.key;
    }
    StartAgain(p);
    for (const auto& [key, value] : disk) {
      std::int32_t* counter = CounterOf(key);
      ASSERT_NE(counter, nullptr) << key;
      const bool heldItem = key.find("Toru") != std::string::npos && (value == 2 || value == 3);
      // The restore turns the shelf board to the held face.
      if (key == "TanaUraOmoteSave") continue;
      EXPECT_EQ(*counter, heldItem ? 1 : value) << key;
    }
    EXPECT_EQ(DamagedCopies(), 0);
    ++checked;
  });
  std::string why;
  ASSERT_TRUE(solver.PlayToEnding(&why)) << why << "\n" << p.script();
  EXPECT_EQ(checked, 11);
  EXPECT_EQ(DamagedCopies(), 0);
}

// One key out of range, in a store the game wrote after some steps.
class OneValueOutOfRange : public StoreFolder, public testing::WithParamInterface<std::size_t> {};

TEST_P(OneValueOutOfRange, TheEndingIsStillReached) {
  const SaveLoadScript::KnownValues& known = SaveLoadScript::Values()[GetParam()];
  for (int stepsDone : {0, 4, 8}) {
    for (std::int32_t bad : {known.high + 1, known.low - 1}) {
      SCOPED_TRACE(std::string(known.key) + "=" + std::to_string(bad) + " after " + std::to_string(stepsDone) +
                   " steps");
      Player p(path_);
      Solver solver(p);
      std::string why;
      ASSERT_TRUE(solver.Play(stepsDone, &why)) << why;
      // Damaged while the game runs; the next start reads it.
      auto values = Disk();
      values[known.key] = bad;
      ASSERT_EQ(engine::WriteFileAtomically(path_, FilePrefsStore::Format(values)), "");
      StartAgain(p);
      EXPECT_EQ(*CounterOf(known.key), known.implied ? known.implied() : known.safe);
      EXPECT_EQ(DamagedCopies(), 1);
      EXPECT_TRUE(solver.PlayToEnding(&why)) << why << "\n" << p.script();
      EXPECT_TRUE(p.errors().empty());
      for (auto& e : fs::directory_iterator(dir_))
        if (e.path().filename().string().rfind("prefs.txt.damaged-", 0) == 0) fs::remove(e.path());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, OneValueOutOfRange, testing::Range<std::size_t>(0, 34),
                         [](const testing::TestParamInfo<std::size_t>& p) {
                           return std::string(SaveLoadScript::Values()[p.param].key);
                         });

}  // namespace
