// Bad input never does harm: command-line options, settings and script lines
// that are wrong are refused with a message naming what is wrong, and
// nothing of the user's is touched.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <set>
#include <vector>

#include "platform/core/ClassRegistry.h"
#include "platform/core/SettingsCheck.h"
#include "platform/headless/ScriptRunner.h"
#include "tests/support/Probe.h"
#include "tests/support/TestSupport.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

using testing_support::ReadFile;

struct Ran {
  // Stays -1 when the binary could not be started, a value no test expects, so that case fails
  // too.
  int status = -1;
  std::string out, err;
};

// Runs the game's binary with these arguments, with no display.
Ran RunBinary(const std::vector<std::string>& args, const fs::path& dir) {
  std::vector<std::string> all = {ESCAPE_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of all, so all must not change after this. posix_spawn needs the
  // null pointer at the end.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const fs::path out = dir / "out.txt", err = dir / "err.txt";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Sends the child's descriptors 1 and 2 to files in dir, emptied at each run. This is why
  // out.txt and err.txt belong to the expected folder listings.
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  Ran r;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    // A child killed by a signal gives 128 plus the signal's number, as a shell reports it: an
    // abort, signal 6, gives 134, which cannot pass for the exit status 2 of a refusal.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

class BadInput : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder, and
    // remove_all clears what an earlier process with the same id left behind.
    dir_ = fs::path(testing::TempDir()) / ("bad-input-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the binary runs.
    std::ofstream(dir_ / "ok.script") << "prefs\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;  // after --headless --script ok.script
  std::string says;
};

// Each case adds its wrong option to a command line that would otherwise run, and expects exit
// status 2 and an error text that contains says. What the folder held is compared once, after all
// the cases.
TEST_F(BadInput, TheCommandLineRefusesWhatWouldDoHarmOrIsMistyped) {
  fs::create_directory(dir_ / "folder");
  std::ofstream(dir_ / "folder" / "keep") << "keep";
  fs::create_directory_symlink(dir_ / "folder", dir_ / "link");
  // A link to itself: resolving it fails with too many levels of links and not with a missing
  // file, so the program has a separate message for it.
  fs::create_symlink(dir_ / "loop", dir_ / "loop");
  std::ofstream(dir_ / "existing.script") << "mine";
  const std::string d = dir_.string();
  const CommandLineCase cases[] = {
      {"prefs folder", {"--prefs", d + "/folder"}, "is a folder, not a file"},
      {"prefs folder, fresh", {"--prefs", d + "/folder", "--fresh-prefs"}, "is a folder, not a file"},
      {"prefs link to folder", {"--prefs", d + "/link"}, "is a link to a folder"},
      {"prefs device", {"--prefs", "/dev/null"}, "is a device"},
      {"unknown setting", {"--set", "nosuch=1"}, "unknown setting 'nosuch'; the settings are ads, autosave_seconds"},
      {"bad volume", {"--set", "volume=abc"}, "volume is a number from 0 to 100"},
      {"volume too loud", {"--set", "volume=101"}, "got '101'"},
      {"bad flag", {"--set", "muted=maybe"}, "muted is true, false, yes, no, on, off, 1 or 0, got 'maybe'"},
      {"negative autosave", {"--set", "autosave_seconds=-1"}, "autosave_seconds is a number of seconds"},
      {"bad platform", {"--platform", "ios"}, "platform is desktop or android, got 'ios'"},
      {"bad window", {"--window", "big"}, "--window is WxH in pixels"},
      {"missing content", {"--content", d + "/nowhere"}, "the content folder " + std::string(d) + "/nowhere does not exist"},
      {"content a loop", {"--content", d + "/loop"}, "the content folder " + d + "/loop is a loop of symbolic links"},
      {"content a file", {"--content", d + "/ok.script"}, "the content folder " + d + "/ok.script is a file, not a folder"},
      {"missing content set", {"--set", "content=" + d + "/nowhere"}, "the content folder " + d + "/nowhere does not exist"},
      {"content set to a loop", {"--set", "content=" + d + "/loop"}, "is a loop of symbolic links"},
      {"record over a file", {"--record", d + "/existing.script"}, "the file exists; add --force to replace it"},
  };
  for (const CommandLineCase& c : cases) {
    std::vector<std::string> args = {"--headless", "--script", d + "/ok.script"};
    // The usual --prefs is left out when the case brings its own, since giving the option twice is
    // itself refused and would hide the message under test.
    if (c.args[0] != "--prefs") args.insert(args.end(), {"--prefs", d + "/prefs.txt"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    Ran r = RunBinary(args, dir_);
    EXPECT_EQ(r.status, 2) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << "\n" << r.err;
  }
  EXPECT_EQ(ReadFile(dir_ / "folder" / "keep"), "keep");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(ReadFile(dir_ / "existing.script"), "mine");
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
  // Compares the whole folder, so a prefs.txt created by a refused run would fail here. The valid
  // run comes afterwards, so that nothing it writes is counted.
  EXPECT_EQ(names, (std::set<std::string>{"folder", "link", "loop", "existing.script", "ok.script", "out.txt", "err.txt"}));

  // The same settings, when valid, run.
  Ran ok = RunBinary({"--headless", "--script", d + "/ok.script", "--prefs", d + "/prefs.txt", "--set", "volume=0.5",
                      "--set", "autosave_seconds=2", "--set", "muted=yes"},
                     dir_);
  EXPECT_EQ(ok.status, 0) << ok.err;
}

// Options that cannot mean what they say: each gives exactly its message
// (then the usage) and exit 2, before any file is touched.
TEST_F(BadInput, EachBadCommandLineSaysExactlyWhatIsWrong) {
  fs::create_directory(dir_ / "folder");
  std::ofstream(dir_ / "shot.png") << "mine";
  // Opening a pipe normally waits for its other end, and RunBinary waits without a time limit, so
  // a program that opened this one instead of refusing it by its type could hang the test.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  const std::string d = dir_.string(), ok = d + "/ok.script", prefs = d + "/prefs.txt";
  // For --after, nan fails every ordered comparison, so a plain check for below 0 or above 3600
  // would let it through; 1e300 is a finite number, and 3600.5 lies just over the limit. Here the
  // whole first line must match, not just a part as in the test above.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--screenshot", d + "/s.png", "--after", "nan"}, "--after is a number of seconds from 0 to 3600, got 'nan'"},
      {{"--screenshot", d + "/s.png", "--after", "1e300"}, "--after is a number of seconds from 0 to 3600, got '1e300'"},
      {{"--screenshot", d + "/s.png", "--after", "3600.5"}, "--after is a number of seconds from 0 to 3600, got '3600.5'"},
      {{"--screenshot", d + "/s.png", "--after", "-1"}, "--after is a number of seconds from 0 to 3600, got '-1'"},
      {{"--headless", "--script", d + "/folder"}, "cannot read script '" + d + "/folder': it is a folder, not a file"},
      {{"--headless", "--script", d + "/none"}, "cannot read script '" + d + "/none': No such file or directory"},
      {{"--script", d + "/folder"}, "cannot read script '" + d + "/folder': it is a folder, not a file"},
      {{"--headless", "--script", ok, "--record", d + "/r.script"},
       "--record records the window's input; it does nothing with --headless"},
      {{"--headless", "--script", ok, "--screenshot", d + "/s.png"},
       "--screenshot takes a picture of the window; it does nothing with --headless"},
      {{"--headless", "--script", ok, "--window", "450x800"}, "--window sizes the window; it does nothing with --headless"},
      {{"--headless", "--script", ok, "--unpaced"},
       "--unpaced runs a script in the window without the clock; it does nothing with --headless"},
      {{"--unpaced"}, "--unpaced says how --script runs in the window; it does nothing without it"},
      {{"--after", "1"}, "--after says when --screenshot is taken; it does nothing without it"},
      {{"--headless", "--script", ok, "--force"},
       "--force lets --record or --screenshot replace a file; it does nothing without them"},
      {{"--headless", "--script", ok, "--prefs", prefs, "--prefs", d + "/other.txt"}, "--prefs is given twice"},
      {{"--headless", "--headless", "--script", ok}, "--headless is given twice"},
      {{"--headless", "--script", ok, "--script", ok}, "--script is given twice"},
      {{"--headless", "--script", ok, "--set", "volume=10", "--set", "volume=20"}, "the setting volume is given twice"},
      {{"--headless", "--script", ok, "--platform", "android", "--set", "platform=desktop"},
       "the setting platform is given twice"},
      {{"--screenshot", d + "/shot.png"}, "--screenshot " + d + "/shot.png: the file exists; add --force to replace it"},
      {{"--screenshot", d + "/folder"}, "cannot write --screenshot " + d + "/folder: it is a folder, not a file"},
      {{"--screenshot", d + "/fifo", "--force"}, "cannot write --screenshot " + d + "/fifo: it is a pipe, not a file"},
      {{"--headless", "--script", d + "/fifo"}, "cannot read script '" + d + "/fifo': it is a pipe, not a file"},
  };
  for (const auto& [args, says] : cases) {
    Ran r = RunBinary(args, dir_);
    const std::string first = r.err.substr(0, r.err.find('\n'));
    EXPECT_EQ(r.status, 2) << testing::PrintToString(args) << "\n" << r.err;
    EXPECT_EQ(first, "escape-room: " + says) << testing::PrintToString(args);
    EXPECT_NE(r.err.find("usage: escape-room"), std::string::npos) << testing::PrintToString(args);
  }
  EXPECT_EQ(ReadFile(dir_ / "shot.png"), "mine");
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
  // s.png, r.script and prefs.txt are absent from the set: a refused command line must not create
  // the files it names.
  EXPECT_EQ(names, (std::set<std::string>{"folder", "fifo", "shot.png", "ok.script", "out.txt", "err.txt"}));
}

// The overrides add up in one Settings, so window and volume are still there and valid, and a size
// of 1 means that only vollume is reported. The message starts with the command line as the source
// because the value came in through Override.
TEST(SettingsCheck, EachErrorNamesWhereTheSettingWasSet) {
  engine::Settings s;
  s.Override("window=80%");
  s.Override("volume=80");
  EXPECT_EQ(engine::CheckSettings(s), std::vector<std::string>{});
  s.Override("vollume=80");
  EXPECT_EQ(engine::CheckSettings(s).size(), 1u);
  EXPECT_EQ(engine::CheckSettings(s)[0].rfind("the command line: error: unknown setting 'vollume'", 0), 0u);
  // The temporary vector lives for the whole loop. 100000x100000 passes, so a size that large is
  // not refused here, while a missing or zero side is; of the percentages, 50% passes and 5% does
  // not.
  for (auto [text, ok] : std::vector<std::pair<std::string, bool>>{
           {"450x800", true}, {"100000x100000", true}, {"50%", true}, {"0x800", false}, {"450x", false},
           {"x800", false}, {"450x800x2", false}, {"5%", false}, {"abc", false}, {"", false}})
    EXPECT_EQ(engine::ValidWindowSize(text), ok) << text;
}

// Every runner error line starts with "script:LINE:", whatever the line held.
class ScriptLines : public BadInput {
 protected:
  // Runs a script inside the test process, on a scene with one object whose controller is Probe,
  // and returns all that the runner wrote. The scene file is written again at each call, as a test
  // calls this many times. The runner's result comes back through status.
  std::string Run(const std::string& script, int* status) {
    engine::ClassRegistry::Instance().Add(Probe::Info());
    fs::create_directories(dir_ / "scenes");
    std::ofstream(dir_ / "scenes" / "T.yaml")
        << "scene: T\nroot:\n  children:\n    - { name: b, controllers: [{ class: Probe }] }\n";
    engine::Settings s;
    s.Set("content", dir_.string());
    std::ostringstream out;
    engine::ScriptRunner runner(s, "", out);
    std::istringstream in(script);
    *status = runner.Run(in);
    return out.str();
  }
};

TEST_F(ScriptLines, ErrorsStartTheirLineAndShowControlBytesEscaped) {
  // 1e39 fits a double but is above the largest float, about 3.4e38, so it is out of range and not
  // "not a number". The string with a zero byte is given its length of 5, since building it from
  // the literal alone would stop after "bo".
  const std::pair<std::string, std::string> cases[] = {
      {"get Probe.NoVar", "script:2: error: unknown variable Probe.NoVar"},
      {"get Probe", "script:2: error: expected CLASS.NAME, got 'Probe'"},
      {"active /no/such", "script:2: error: no object at /no/such"},
      {"pos /no/such", "script:2: error: no object at /no/such"},
      {"pointer 1e39 0", "script:2: error: '1e39' is out of range for a coordinate"},
      {"tapxy 1e39 -1e39", "script:2: error: '1e39' is out of range for a coordinate"},
      {"tapxy nan 0", "script:2: error: 'nan' is not a number"},
      {"tapxy inf 0", "script:2: error: 'inf' is not a number"},
      {std::string("bo\0om", 5), "script:2: error: unknown command 'bo\\x00om'"},
      {"ti\x1b[2Jck", "script:2: error: unknown command 'ti\\x1b[2Jck'"},
      {"expect Probe.Counter == 1\x07", "script:2: error: '1\\x07' is not a 32-bit integer"},
  };
  for (const auto& [line, says] : cases) {
    int status = 0;
    std::string out = Run("scene T\n" + line + "\n", &status);
    EXPECT_EQ(status, 2) << testing::PrintToString(line);
    EXPECT_EQ(out, "scene: T\n" + says + "\n") << testing::PrintToString(line);
  }
}

TEST_F(ScriptLines, AByteOrderMarkIsSkipped) {
  int status = -1;
  EXPECT_EQ(Run("\xEF\xBB\xBFscene T\r\nframes 2\r\n", &status), "scene: T\n");
  EXPECT_EQ(status, 0);
  // Only at the very start.
  EXPECT_EQ(Run("scene T\n\xEF\xBB\xBF" "frames\n", &status), "scene: T\nscript:2: error: unknown command '\xEF\xBB\xBF" "frames'\n");
}

}  // namespace
