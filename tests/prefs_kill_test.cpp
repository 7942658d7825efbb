// kill -9 in the middle of saving: the game is killed at random moments
// while it flushes the store again and again, and after every kill the file
// must hold the complete old content or the complete new content.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/prefs/FilePrefsStore.h"
#include "tests/support/TestSupport.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the game
// inherits the test's environment.
extern char** environ;
namespace fs = std::filesystem;
using engine::FilePrefsStore;

namespace {

// Shared by the script, the starting store and the completeness check in Generation; the three
// must agree or every file looks partial.
constexpr int kKeys = 34;
// Makes the script long, 3000 flushes of 34 keys, so that a kill can land while the game is still
// saving. A run that ends sooner is counted, not failed.
constexpr int kGenerations = 3000;

using testing_support::ReadFile;

// A file replaced by rename gets another inode, which is how the test sees from outside that a
// flush has landed. A missing file gives 0.
ino_t Inode(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

int Kills() {
  // atoi gives 0 for text that is not a number, so "abc", "0" and "-5" all fall through to the
  // default.
  if (const char* n = std::getenv("ESCAPE_KILLS"); n && std::atoi(n) > 0) return std::atoi(n);
  return 1000;
}

// One generation: every key holds the same value; complete means all 34 and
// a clean parse (its end line included).
int Generation(const std::string& text, std::string& why) {
  FilePrefsStore::Parsed p = FilePrefsStore::Parse(text);
  if (!p.problems.empty()) {
    why = "damaged: line " + std::to_string(p.problems[0].line) + ": " + p.problems[0].what;
    return -1;
  }
  if (p.values.size() != kKeys) {
    why = std::to_string(p.values.size()) + " keys";
    return -1;
  }
  // The size check above guarantees a first entry. Any value can serve as the reference, since all
  // of them must be equal: 33 keys at 8 and one at 7 is a mix of two saves.
  int g = p.values.begin()->second;
  for (auto& [k, v] : p.values)
    if (v != g) {
      why = "mixed generations: " + k + "=" + std::to_string(v) + " beside " + std::to_string(g);
      return -1;
    }
  return g;
}

TEST(KillDuringFlush, TheStoreIsAlwaysTheCompleteOldOrNewContent) {
  const fs::path dir = fs::path(testing::TempDir()) / ("kill-" + std::to_string(::getpid()));
  // A failed ASSERT leaves the folder behind, and a later process may get the same id.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path prefs = dir / "prefs.txt", script = dir / "flushes.script";
  {
    std::ofstream s(script);
    for (int g = 1; g <= kGenerations; ++g) {
      // All keys are set before the flush, so a file that was saved whole holds a single
      // generation. Numbers start at 1 to differ from the 0 stored below.
      for (int k = 0; k < kKeys; ++k) s << "prefs set Key" << k << "Save " << g << "\n";
      s << "prefs flush\n";
    }
  }
  {
    // The block ends the store's life before the first game starts; while it lives it holds the
    // lock and the game would be refused.
    FilePrefsStore start(prefs.string());
    for (int k = 0; k < kKeys; ++k) start.Set("Key" + std::to_string(k) + "Save", 0);
    ASSERT_EQ(start.Flush(), "");
  }

  // A fixed seed repeats the same delays on each run, though scheduling still moves the exact
  // moment of a kill.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delayUs(0, 3000);
  std::vector<std::string> args = {ESCAPE_BINARY, "--headless", "--content", ESCAPE_CONTENT_DIR, "--prefs",
                                   prefs.string(), "--script", script.string()};
  // These pointers lead into the strings of args, so args must not change or go away while games
  // are being spawned. The closing null ends the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);

  const int kills = Kills();
  int oldContent = 0, newContent = 0, leftTemporaries = 0, endedFirst = 0;
  const auto began = std::chrono::steady_clock::now();
  for (int i = 0; i < kills; ++i) {
    const std::string before = ReadFile(prefs);
    // Taken before the spawn; taken later, it could miss the first flush and wait for another one.
    const ino_t inode = Inode(prefs);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ), 0);
    // Kill once flushing has begun (the file was replaced), a little later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The deadline keeps a game that never saves from hanging the test; it is killed all the same.
    while (Inode(prefs) == inode && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ::kill(pid, SIGKILL);
    // Until waitpid collects the child its id cannot be reused, so the kill cannot hit another
    // process even if the game has already ended. Waiting also makes sure it is gone before the
    // file is read.
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) ++endedFirst;

    ASSERT_TRUE(fs::is_regular_file(prefs)) << "kill " << i << ": the store is missing";
    const std::string after = ReadFile(prefs);
    std::string why;
    // Only uniformity is checked, not progress: each game runs the script from generation 1, so a
    // store may well go from 40 back to 3.
    ASSERT_GE(Generation(after, why), 0) << "kill " << i << ": partial store (" << why << ")\n" << after;
    if (after == before) ++oldContent;
    else ++newContent;
    for (auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      // Such a copy is made when a start finds the store damaged, so it would betray a partial
      // file that a later flush has already replaced.
      ASSERT_EQ(name.find(".damaged-"), std::string::npos) << "kill " << i << ": a start saw a damaged store";
      if (name.rfind("prefs.txt.tmp-", 0) == 0) ++leftTemporaries;
    }
  }
  posix_spawn_file_actions_destroy(&quiet);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

  // The next start removes what the killed flushes left behind.
  FilePrefsStore next(prefs.string());
  EXPECT_EQ(next.Open(), "");
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  // The lock file stays in the folder, and the sweep must leave the script alone.
  EXPECT_EQ(names, (std::set<std::string>{"prefs.txt", "prefs.txt.lock", "flushes.script"}));

  std::cout << "kills: " << kills << " in " << seconds << " s; complete old content " << oldContent
            << ", complete new content " << newContent << ", partial 0, missing 0; temporary files left by a kill "
            << leftTemporaries << " (removed at the next start); runs that ended before the kill " << endedFirst << "\n";
  EXPECT_GT(newContent, 0) << "no kill landed after a flush";
  fs::remove_all(dir);
}

}  // namespace
