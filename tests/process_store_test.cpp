// The game's binary and its store, process against process: a second game
// on a store is refused and touches nothing, an unreadable store ends the
// game with exit 2, --fresh-prefs erases only a store no other game plays,
// and a closing signal mid-script keeps the pending writes.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/prefs/FilePrefsStore.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;

namespace {

constexpr const char* kHeader = "# escape-room saved progress (format 2)\n";

// The binary running with its output in files; stdin a pipe the test holds.
class Game {
 public:
  Game(const std::vector<std::string>& args, const fs::path& dir, const std::string& name, uid_t as = 0)
      : out_(dir / (name + ".out")), err_(dir / (name + ".err")) {
    int in[2];
    if (::pipe(in) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::close(in[1]);
      int o = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(o, 1);
      ::dup2(e, 2);
      if (as != 0 && (::setgid(as) != 0 || ::setuid(as) != 0)) ::_exit(99);
      std::vector<std::string> all = {ESCAPE_BINARY};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(98);
    }
    ::close(in[0]);
    stdin_ = in[1];
  }
  ~Game() {
    CloseInput();
    if (pid_ > 0 && status_ < 0) Wait();
  }
  void Write(const std::string& text) { (void)!::write(stdin_, text.data(), text.size()); }
  void CloseInput() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
  }
  void Signal(int signal) { ::kill(pid_, signal); }
  // Waits until standard output holds `text`; false after 20 s.
  bool AwaitOutput(const std::string& text) {
    for (int i = 0; i < 2000; ++i) {
      if (ReadFile(out_).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // The exit status; 128 + N when killed by signal N.
  int Wait() {
    CloseInput();
    int st = 0;
    ::waitpid(pid_, &st, 0);
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return status_;
  }
  std::string out() const { return ReadFile(out_); }
  std::string err() const { return ReadFile(err_); }

 private:
  fs::path out_, err_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int status_ = -1;
};

class ProcessStore : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::path(testing::TempDir()) / "process-store-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    prefs_ = dir_ / "prefs.txt";
    std::ofstream(dir_ / "ok.script") << "prefs\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> Headless(const std::string& script) {
    return {"--headless", "--script", script, "--prefs", prefs_.string()};
  }
  std::set<std::string> Names() {
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(dir_)) {
      std::string n = e.path().filename().string();
      if (n.size() < 4 || (n.substr(n.size() - 4) != ".out" && n.substr(n.size() - 4) != ".err")) names.insert(n);
    }
    return names;
  }
  fs::path dir_, prefs_;
};

// A first game plays on (reading its script from a pipe); a second on the
// same store, with or without --fresh-prefs, says so and exits 2; the
// first's progress is all there when it ends.
TEST_F(ProcessStore, ASecondGameOnAStoreIsRefusedAndTheFirstKeepsItsProgress) {
  Game first(Headless("-"), dir_, "first");
  first.Write("scene Opening\nprefs set HasamiToruSave 1\nprefs flush\nprefs set RedKagiToruSave 1\n");
  first.Write("prefs disk\n");
  ASSERT_TRUE(first.AwaitOutput("HasamiToruSave=1")) << first.err();
  const std::string saved = ReadFile(prefs_);
  for (bool fresh : {false, true}) {
    SCOPED_TRACE(fresh ? "with --fresh-prefs" : "plain");
    std::vector<std::string> args = Headless((dir_ / "ok.script").string());
    if (fresh) args.push_back("--fresh-prefs");
    Game second(args, dir_, "second");
    EXPECT_EQ(second.Wait(), 2);
    EXPECT_EQ(second.err(), "escape-room: saved progress " + prefs_.string() +
                                " is being played by another game; only one game at a time can play it\n");
    EXPECT_EQ(second.out(), "") << "no scene, no line of the script";
    EXPECT_EQ(ReadFile(prefs_), saved);
  }
  EXPECT_EQ(first.Wait(), 0) << first.err();
  engine::FilePrefsStore store(prefs_.string());
  EXPECT_EQ(store.Open(), "");
  EXPECT_EQ(store.Get("HasamiToruSave"), 1);
  EXPECT_EQ(store.Get("RedKagiToruSave"), 1) << "the first game's end flushed its pending write";
  EXPECT_EQ(Names(), (std::set<std::string>{"ok.script", "prefs.txt", "prefs.txt.lock"}));
}

// With no other game, --fresh-prefs erases the progress through the store.
TEST_F(ProcessStore, FreshPrefsErasesTheStoreItPlays) {
  std::ofstream(prefs_) << kHeader << "HasamiToruSave=1\n# end 1\n";
  std::vector<std::string> args = Headless((dir_ / "ok.script").string());
  args.push_back("--fresh-prefs");
  Game fresh(args, dir_, "fresh");
  EXPECT_EQ(fresh.Wait(), 0) << fresh.err();
  EXPECT_EQ(fresh.out(), "") << "the store is empty";
  engine::FilePrefsStore store(prefs_.string());
  EXPECT_EQ(store.Open(), "");
  EXPECT_TRUE(store.Entries().empty());
}

// A store that cannot be read for its permission is left as it is: the run
// says why and exits 2. As root, the game runs as nobody.
TEST_F(ProcessStore, AStoreThatCannotBeReadEndsTheGameTouchingNothing) {
  const std::string text = std::string(kHeader) + "HasamiToruSave=1\n# end 1\n";
  std::ofstream(prefs_) << text;
  ASSERT_EQ(::chmod(prefs_.c_str(), ::geteuid() == 0 ? 0600 : 0000), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(::chmod((dir_ / "ok.script").c_str(), 0644), 0);
  Game g(Headless((dir_ / "ok.script").string()), dir_, "unreadable", ::geteuid() == 0 ? 65534 : 0);
  const int status = g.Wait();
  // A checkout in a folder only its owner may enter (mktemp -d) cannot be run as nobody.
  if (status == 98) GTEST_SKIP() << "nobody cannot run " << ESCAPE_BINARY << " from where it is built";
  EXPECT_EQ(status, 2);
  EXPECT_EQ(g.err(), "escape-room: saved progress " + prefs_.string() +
                         " cannot be read: Permission denied; it is left as it is\n");
  EXPECT_EQ(g.out(), "");
  ::chmod(prefs_.c_str(), 0600);
  EXPECT_EQ(ReadFile(prefs_), text);
  std::set<std::string> names = Names();
  names.erase("prefs.txt.lock");
  EXPECT_EQ(names, (std::set<std::string>{"ok.script", "prefs.txt"})) << "nothing moved or copied aside";
}

// Each closing signal, mid-script, ends the run as the script's end does:
// the write pending with autosave off reaches the file.
TEST_F(ProcessStore, AClosingSignalMidScriptKeepsThePendingWrites) {
  std::ofstream(dir_ / "long.script") << "scene Opening\nprefs set TermKey 7\nprefs\nwait 166666\n";
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove(prefs_);
    const std::string name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
    // An output file of its own: the last round's "TermKey=7" must not be taken for this one's.
    Game g(Headless((dir_ / "long.script").string()), dir_, name);
    ASSERT_TRUE(g.AwaitOutput("TermKey=7")) << g.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(engine::FilePrefsStore(prefs_.string()).ReadDisk().value_or(std::map<std::string, std::int32_t>{}).count("TermKey"))
        << "pending, not yet written";
    g.Signal(signal);
    EXPECT_EQ(g.Wait(), 128 + signal) << "stopped mid-script, not at its end";
    EXPECT_EQ(g.err(), "escape-room: " + name + ": the script was stopped and the game closed\n");
    engine::FilePrefsStore store(prefs_.string());
    EXPECT_EQ(store.Open(), "");
    EXPECT_EQ(store.Get("TermKey"), 7);
  }
}

}  // namespace
