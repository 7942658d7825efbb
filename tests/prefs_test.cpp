// The saved-progress file: round trip, pending writes, atomic replacement,
// damaged files salvaged and copied aside, the default location.

#include <gtest/gtest.h>
#include <fcntl.h>
#ifdef __linux__
#include <linux/fs.h>
#endif
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/prefs/FilePrefsStore.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using engine::FilePrefsStore;
using Values = std::map<std::string, std::int32_t>;

namespace {

// A file with this header must close with "# end N", where N is the number of keys; without that
// line it counts as cut short.
constexpr const char* kHeader = "# escape-room saved progress (format 2)\n";
// Files with this header are accepted without an end line, so a cut in one of them can go unseen.
constexpr const char* kOldHeader = "# escape-room saved progress\n";

using testing_support::ReadFile;

void WriteFile(const fs::path& p, const std::string& text) {
  // Binary mode keeps the line ends exactly as given, which the CR and CRLF tests need. The stream
  // closes on return, so the text is on disk for the next step.
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// What is in the folder but the store's lock file (the lock's own tests look at it).
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != "prefs.txt.lock") names.insert(e.path().filename().string());
  return names;
}

// Gives each test its own empty folder. path_ is only a name in it: a test that needs a file there
// writes it itself, and one that doesn't starts as on a first run.
class PrefsFile : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::path(testing::TempDir()) / "prefs-test-XXXXXX").string();
    // A failure here keeps the test body from running, so no test works with an empty dir_.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << tmpl;
    dir_ = tmpl;
    path_ = dir_ / "prefs.txt";
  }
  void TearDown() override {
    // The error is dropped on purpose: a folder that cannot be removed should not fail or abort
    // the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path dir_;
  fs::path path_;
};

TEST_F(PrefsFile, RoundTripWritesSortedKeysUnderTheHeader) {
  Values written;
  {
    FilePrefsStore store(path_.string());
    EXPECT_EQ(store.Open(), "");
    store.Set("b", -5);
    // The two ends of the 32-bit range must survive the trip through text; one step beyond either
    // end is among the damage cases.
    store.Set("a", std::numeric_limits<std::int32_t>::max());
    store.Set("c", std::numeric_limits<std::int32_t>::min());
    store.Set("\xC3\x9Cni", 7);  // UTF-8 keys sort by their bytes
    store.Set("b", 3);
    ASSERT_EQ(store.Flush(), "");
    EXPECT_FALSE(store.HasPending());
    // Copied out because the store ends with this block. That also frees its lock, so the second
    // store can open the file and has to get its values from disk.
    written = store.Entries();
  }

  // The second Set of b replaces the first, so five calls leave four keys and the end line says 4.
  // The last key starts with byte 0xC3, which sorts after the ASCII letters.
  EXPECT_EQ(ReadFile(path_), std::string(kHeader) + "a=2147483647\nb=3\nc=-2147483648\n\xC3\x9Cni=7\n# end 4\n");

  FilePrefsStore again(path_.string());
  EXPECT_EQ(again.Open(), "");
  EXPECT_EQ(again.Entries(), written);
  EXPECT_EQ(again.Get("c"), std::numeric_limits<std::int32_t>::min());
  // Get gives 0 for an absent key, the same as for a stored 0; Has tells the two apart.
  EXPECT_EQ(again.Get("missing"), 0);
  EXPECT_FALSE(again.Has("missing"));
  EXPECT_FALSE(again.HasPending());
}

TEST_F(PrefsFile, WritesStayPendingUntilFlush) {
  FilePrefsStore store(path_.string());
  store.Set("HasamiToruSave", 1);
  ASSERT_EQ(store.Flush(), "");

  store.Set("HasamiToruSave", 4);
  store.Set("RedKagiToruSave", 1);
  EXPECT_TRUE(store.HasPending());
  // ReadDisk goes to the file and leaves the values in memory alone, so here it still shows 1
  // while Get already answers 4.
  EXPECT_EQ(store.ReadDisk(), (Values{{"HasamiToruSave", 1}}));
  EXPECT_EQ(store.Get("HasamiToruSave"), 4);

  ASSERT_EQ(store.Flush(), "");
  EXPECT_EQ(store.ReadDisk(), (Values{{"HasamiToruSave", 4}, {"RedKagiToruSave", 1}}));
}

TEST_F(PrefsFile, DeleteAllIsPendingUntilFlush) {
  FilePrefsStore store(path_.string());
  store.Set("A", 1);
  store.Set("B", 2);
  ASSERT_EQ(store.Flush(), "");

  store.DeleteAll();
  EXPECT_TRUE(store.Entries().empty());
  EXPECT_TRUE(store.HasPending());
  EXPECT_EQ(store.ReadDisk(), (Values{{"A", 1}, {"B", 2}}));

  ASSERT_EQ(store.Flush(), "");
  // An emptied store is written out as a complete file with a count of 0; the file is not deleted.
  EXPECT_EQ(ReadFile(path_), std::string(kHeader) + "# end 0\n");
  EXPECT_EQ(store.ReadDisk(), Values{});
}

TEST_F(PrefsFile, OpenReplacesWhatIsInMemory) {
  WriteFile(path_, std::string(kHeader) + "A=5\n# end 1\n");
  FilePrefsStore store(path_.string());
  // A value set before Open is dropped, together with its pending state; otherwise the next flush
  // would mix it into the loaded progress.
  store.Set("Stale", 9);
  EXPECT_EQ(store.Open(), "");
  EXPECT_EQ(store.Entries(), (Values{{"A", 5}}));
  EXPECT_FALSE(store.HasPending());
}

TEST_F(PrefsFile, InvalidKeyIsIgnored) {
  FilePrefsStore store(path_.string());
  // The call reports nothing to its caller. The bad key is simply not stored, and it does not make
  // the store pending either.
  store.Set("two words", 1);
  store.Set("", 1);
  EXPECT_TRUE(store.Entries().empty());
  EXPECT_FALSE(store.HasPending());
}

TEST_F(PrefsFile, MissingFileIsAnEmptyStore) {
  FilePrefsStore store(path_.string());
  EXPECT_EQ(store.Open(), "");
  EXPECT_TRUE(store.Entries().empty());
  // An empty map, not nullopt: a file that does not exist yet is a normal state, while nullopt
  // stands for a failed read.
  EXPECT_EQ(store.ReadDisk(), Values{});
  EXPECT_TRUE(Names(dir_).empty());  // opening creates nothing but the lock
}

TEST_F(PrefsFile, BlankCommentAndCrlfLinesAreRead) {
  // In order: a byte order mark before a comment, an empty line, a line of spaces, a CRLF end, a
  // commented-out key, an indented comment, -0 read as 0, a line with just a tab, and a last line
  // without a line end. 007 is read as decimal 7. No header is present, so no end line is asked
  // for.
  WriteFile(path_, "\xEF\xBB\xBF# edited by hand\n\n   \nA=1\r\n# B=2\n  # indented\nC=-0\n\t\nD=007");
  FilePrefsStore store(path_.string());
  EXPECT_EQ(store.Open(), "");
  EXPECT_EQ(store.Entries(), (Values{{"A", 1}, {"C", 0}, {"D", 7}}));
}

// Every line end an editor may leave, in files of both headers; the older
// header needs no end line.
TEST_F(PrefsFile, AnyLineEndReadsTheSameKeys) {
  for (std::string eol : {"\n", "\r\n", "\r"}) {
    for (std::string text : {std::string(kHeader) + "A=1\nB=-2\n# end 2\n", std::string(kOldHeader) + "A=1\nB=-2\n"}) {
      std::string converted;
      // Rewrites each "\n" as the line end under test. With a lone CR the whole file is one line
      // to a reader that splits at "\n" alone, and all of it would pass for a comment.
      for (char c : text) converted += c == '\n' ? eol : std::string(1, c);
      WriteFile(path_, converted);
      FilePrefsStore store(path_.string());
      EXPECT_EQ(store.Open(), "") << testing::PrintToString(converted);
      EXPECT_EQ(store.Entries(), (Values{{"A", 1}, {"B", -2}})) << testing::PrintToString(converted);
      // A file taken for damaged would have left a copy here, so this also shows that no problem
      // was found.
      EXPECT_EQ(Names(dir_), (std::set<std::string>{"prefs.txt"}));
    }
  }
}

// The format is pinned: a file written by this version must stay readable
// by every later one, and this version writes exactly it.
TEST_F(PrefsFile, GoldenFileReadsAndIsWrittenByteForByte) {
  const std::string golden = ReadFile(fs::path(ESCAPE_SOURCE_DIR) / "tests" / "prefs_golden.txt");
  ASSERT_FALSE(golden.empty());
  WriteFile(path_, golden);
  FilePrefsStore store(path_.string());
  ASSERT_EQ(store.Open(), "");
  EXPECT_EQ(store.Entries().size(), 34u);
  EXPECT_EQ(store.Get("RedKagiToruSave"), 14);
  EXPECT_EQ(store.Get("MeganeDeMiruSave01"), -7);
  EXPECT_EQ(store.Get("HintoMitaSave"), 2147483647);
  // Formats the loaded entries directly, so the byte comparison covers the format itself and does
  // not depend on a flush.
  EXPECT_EQ(FilePrefsStore::Format(store.Entries()), golden);
}

// A flush killed half-way leaves its temporary file; the next start removes
// it, and nothing else that merely looks alike.
TEST_F(PrefsFile, StaleTemporariesOfTheStoreAreRemovedAtOpen) {
  WriteFile(path_, std::string(kHeader) + "A=1\n# end 1\n");
  // Both names end in exactly six characters after "tmp-", the shape of a temporary file of this
  // store.
  for (std::string name : {"prefs.txt.tmp-Ab3dE9", "prefs.txt.tmp-000000"}) WriteFile(dir_ / name, "partial");
  // Each name fails one condition of the sweep: five characters, seven characters, another store's
  // prefix, a folder instead of a file, and a copy of a damaged store.
  const std::set<std::string> kept = {"prefs.txt", "prefs.txt.tmp-short", "prefs.txt.tmp-Ab3dE9x", "other.txt.tmp-Ab3dE9",
                                      "prefs.txt.tmp-dir123", "prefs.txt.damaged-20260101-000000"};
  for (const std::string& name : kept)
    if (name == "prefs.txt.tmp-dir123") fs::create_directory(dir_ / name);
    else if (name != "prefs.txt") WriteFile(dir_ / name, "not ours");
  // One that a live write holds (locked) is left to it.
  int busy = ::open((dir_ / "prefs.txt.tmp-Busy42").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(busy, 0);
  // flock belongs to the open file and not to the process, so an attempt through another open of
  // the same file conflicts even inside this test.
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  std::set<std::string> after = kept;
  after.insert("prefs.txt.tmp-Busy42");
  {
    // The block releases the store's own lock before the folder is opened again below; otherwise
    // that second start would be refused.
    FilePrefsStore store(path_.string());
    EXPECT_EQ(store.Open(), "");
    EXPECT_EQ(Names(dir_), after);
    EXPECT_EQ(store.Get("A"), 1);
  }
  ::close(busy);
  EXPECT_EQ(FilePrefsStore(path_.string()).Open(), "");
  EXPECT_EQ(Names(dir_), kept) << "removed once no write holds it";
}

TEST_F(PrefsFile, FlushLeavesOnlyTheCompleteFile) {
  FilePrefsStore store(path_.string());
  // Starting at 100 keeps all numbers three digits long, so byte order equals number order and
  // Key133 is the last key.
  for (std::int32_t i = 0; i < 34; ++i) store.Set("Key" + std::to_string(100 + i), i);
  ASSERT_EQ(store.Flush(), "");
  // Saves a second time over an existing file, where the first flush had none to replace. The key
  // already exists, so the count stays 34.
  store.Set("Key100", -1);
  ASSERT_EQ(store.Flush(), "");

  EXPECT_EQ(Names(dir_), (std::set<std::string>{"prefs.txt"}));
  std::string text = ReadFile(path_);
  EXPECT_EQ(text.rfind(kHeader, 0), 0u);
  // "Key133=33" with its line end is 10 bytes and "# end 34" with its own is 9, which makes 19.
  EXPECT_EQ(text.substr(text.size() - 19), "Key133=33\n# end 34\n");
  EXPECT_EQ(store.ReadDisk(), store.Entries());
  struct stat st{};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // Masks the group's and everyone else's bits; the owner's bits are not examined.
  EXPECT_EQ(st.st_mode & 0077, 0u) << "saved progress is private to the user";
}

// The file size limit makes the write of the temporary file stop half-way,
// which works even for root (unlike a read-only folder).
TEST_F(PrefsFile, FailedWriteLeavesTheOldFileIntact) {
  FilePrefsStore store(path_.string());
  store.Set("Old", 1);
  ASSERT_EQ(store.Flush(), "");
  const std::string before = ReadFile(path_);

  // Each line takes at least 10 bytes, "NewKey0=0" and its line end, so 200 of them are over 2000
  // bytes and run well past the limit of 100.
  for (std::int32_t i = 0; i < 200; ++i) store.Set("NewKey" + std::to_string(i), i);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with EFBIG, the "File too large" expected below.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Lowers only the soft limit. The hard limit stays, so even an ordinary user can raise the soft
  // one again afterwards.
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit and the signal handler are restored before anything is checked, because both hold
  // for the whole process, including a test log written to a file.
  std::string error = store.Flush();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_NE(error.find(path_.string()), std::string::npos) << error;
  EXPECT_NE(error.find("File too large"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(path_), before);
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"prefs.txt"})) << "the temporary file is removed";
  // A failed flush must keep its values pending, or the retry below would have nothing to save.
  EXPECT_TRUE(store.HasPending());

  // Once the cause is gone the same store saves everything.
  ASSERT_EQ(store.Flush(), "");
  EXPECT_EQ(store.ReadDisk(), store.Entries());
}

TEST_F(PrefsFile, RenameOverAFolderFailsAndRemovesTheTemporary) {
  fs::create_directory(path_);
  // Content in the folder shows that the failed save neither emptied nor replaced it.
  WriteFile(path_ / "inside", "keep");
  FilePrefsStore store(path_.string());
  store.Set("A", 1);
  std::string error = store.Flush();
  EXPECT_NE(error.find(path_.string()), std::string::npos) << error;
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"prefs.txt"}));
  EXPECT_EQ(ReadFile(path_ / "inside"), "keep");
}

TEST_F(PrefsFile, FolderUnderARegularFileFails) {
  WriteFile(dir_ / "plain", "not a folder");
  // The path runs through a regular file, so neither folder nor store can exist there. Open sees
  // that as nothing saved yet; the flush is what reports the error.
  fs::path p = dir_ / "plain" / "escape-room" / "prefs.txt";
  FilePrefsStore store(p.string());
  EXPECT_EQ(store.Open(), "") << "nothing saved there yet";
  store.Set("A", 1);
  std::string error = store.Flush();
  EXPECT_NE(error.find(p.string()), std::string::npos) << error;
  EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(dir_ / "plain"), "not a folder");
  EXPECT_TRUE(store.HasPending());
}

TEST_F(PrefsFile, MissingFoldersAreCreatedPrivate) {
  fs::path p = dir_ / "data" / "escape-room" / "prefs.txt";
  FilePrefsStore store(p.string());
  store.Set("A", 1);
  ASSERT_EQ(store.Flush(), "");
  EXPECT_EQ(ReadFile(p), std::string(kHeader) + "A=1\n# end 1\n");
  // Both levels are checked, since a folder created on the way must be as private as the last one.
  for (fs::path d : {dir_ / "data", dir_ / "data" / "escape-room"}) {
    struct stat st{};
    ASSERT_EQ(::stat(d.c_str(), &st), 0) << d;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
  }
}

TEST_F(PrefsFile, MemoryStoreTouchesNoFile) {
  FilePrefsStore store;
  store.Set("A", 1);
  // Without a path there is nothing to write, yet the flush succeeds and clears the pending state,
  // so callers need no special case.
  EXPECT_EQ(store.Flush(), "");
  EXPECT_FALSE(store.HasPending());
  EXPECT_EQ(store.Get("A"), 1);
  std::string error;
  // There is no disk content to return, so the answer is nullopt with a reason, unlike the empty
  // map for a file that is merely missing.
  EXPECT_EQ(store.ReadDisk(&error), std::nullopt);
  EXPECT_FALSE(error.empty());
}

// One damaged text and what must come of it. The same record drives the check of a plain read, of
// the salvage at Open and of the flush that follows.
struct Damage {
  const char* name;
  std::string text;
  Values kept;  // what is salvaged
  std::int32_t line;  // the first line that is wrong (0: the file as a whole)
  // A part of the expected message, not the whole of it.
  const char* what;
};

// Lets gtest print a case by its name; without it a failure would show the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& o, const Damage& d) { return o << d.name; }

class DamagedFile : public PrefsFile, public testing::WithParamInterface<Damage> {};

// The names the file can be copied to now or in the next few seconds.
std::vector<std::string> StampsFrom(std::time_t start, std::int32_t seconds) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < seconds; ++i) {
    // Steps in whole seconds and formats in local time, giving names such as 20260101-000000.
    std::time_t t = start + i;
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    out.push_back(buf);
  }
  return out;
}

TEST_P(DamagedFile, KeepsEveryGoodLineAndACopyOfTheOriginal) {
  const Damage& d = GetParam();
  WriteFile(path_, d.text);
  FilePrefsStore store(path_.string());

  std::string error;
  // ReadDisk is strict: a single bad line makes it return nothing, while Open below keeps every
  // line it can read.
  EXPECT_EQ(store.ReadDisk(&error), std::nullopt);
  const std::string where = d.line ? path_.string() + " line " + std::to_string(d.line) + ":" : path_.string() + " ";
  EXPECT_NE(error.find(where), std::string::npos) << error;
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"prefs.txt"})) << "reading alone writes nothing";

  // Must be gone after Open, as with a sound file: the salvaged values replace what is in memory
  // and are not merged into it.
  store.Set("Stale", 1);
  std::string message = store.Open();
  EXPECT_NE(message.find(where), std::string::npos) << message;
  EXPECT_NE(message.find(d.what), std::string::npos) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
  EXPECT_EQ(store.Entries(), d.kept);

  std::set<std::string> names = Names(dir_);
  // Stops the test unless there is exactly one file besides the store, because the copy's name is
  // taken from the set's first element below.
  ASSERT_EQ(names.size(), 2u);
  names.erase("prefs.txt");
  const std::string copy = *names.begin();
  EXPECT_EQ(copy.rfind("prefs.txt.damaged-", 0), 0u) << copy;
  EXPECT_EQ(store.notice(), "Some saved progress could not be read; a copy was kept as " + (dir_ / copy).string());
  EXPECT_NE(message.find(store.notice()), std::string::npos) << message;
  EXPECT_EQ(ReadFile(dir_ / copy), d.text);
  EXPECT_EQ(ReadFile(path_), d.text) << "nothing is written before a flush";

  // The next flush writes back what was kept, and leaves the copy alone.
  EXPECT_TRUE(store.HasPending());
  // Some cases have already salvaged A as 1, and for others it is a new key; either way the flush
  // has to produce a sound file, since Open itself left the store pending.
  store.Set("A", 1);
  ASSERT_EQ(store.Flush(), "");
  Values after = d.kept;
  after["A"] = 1;
  EXPECT_EQ(store.ReadDisk(), after);
  EXPECT_EQ(ReadFile(dir_ / copy), d.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    testing::Values(
        Damage{"NoEquals", std::string(kOldHeader) + "A=1\ngarbage\nB=2\n", {{"A", 1}, {"B", 2}}, 3, "no '='"},
        Damage{"TooBig", "A=1\nB=2147483648\nC=3\n", {{"A", 1}, {"C", 3}}, 2, "does not fit in 32 bits"},
        Damage{"TooSmall", "B=-2147483649\n", {}, 1, "does not fit in 32 bits"},
        Damage{"NotANumber", std::string(kOldHeader) + "A=12a\nB=1\n", {{"B", 1}}, 2, "is not a decimal integer"},
        Damage{"EmptyValue", "A=\n", {}, 1, "is not a decimal integer"},
        Damage{"SpacedValue", "A= 1\nB=1\n", {{"B", 1}}, 1, "is not a decimal integer"},
        Damage{"BadKey", std::string(kOldHeader) + "\nbad key=1\nC=1\n", {{"C", 1}}, 3, "is not a valid key"},
        Damage{"EmptyKey", "=1\n", {}, 1, "is not a valid key"},
        Damage{"Duplicate", "A=1\nB=2\nA=3\n", {{"A", 1}, {"B", 2}}, 3, "first on line 1"},
        // Files of the current header close with an end line, so a cut is seen.
        Damage{"CutAtALineEnd", std::string(kHeader) + "A=1\nRedKagiToruSave=14\n", {{"A", 1}, {"RedKagiToruSave", 14}},
               0, "has no end line"},
        Damage{"CutAfterADigit", std::string(kHeader) + "A=1\nRedKagiToruSave=1", {{"A", 1}, {"RedKagiToruSave", 1}}, 0,
               "has no end line"},
        Damage{"CutInTheEndLine", std::string(kHeader) + "A=1\nB=2\nC=3\n# end 3", {{"A", 1}, {"B", 2}, {"C", 3}}, 0,
               "has no end line"},
        Damage{"WrongCount", std::string(kHeader) + "A=1\nB=2\n# end 3\n", {{"A", 1}, {"B", 2}}, 4,
               "the end line counts 3 keys, the file holds 2"},
        Damage{"AfterTheEnd", std::string(kHeader) + "A=1\n# end 1\nB=2\n", {{"A", 1}, {"B", 2}}, 4,
               "after the end line"},
        // One long comment unless a lone CR ends a line.
        Damage{"CrOnlyCut", std::string("# escape-room saved progress (format 2)\rA=1\rB=2\r"), {{"A", 1}, {"B", 2}}, 0,
               "has no end line"}),
    [](const testing::TestParamInfo<Damage>& p) { return std::string(p.param.name); });

TEST_F(PrefsFile, DamagedFileNeverReplacesAnEarlierOne) {
  const std::string damaged = std::string(kHeader) + "garbage\n";
  WriteFile(path_, damaged);
  // Occupy the plain and the "-2" name for every second the move may happen in.
  std::set<std::string> taken;
  // The copy's name depends on the second in which Open runs, so five seconds are covered: with
  // two names each, ten files.
  for (const std::string& stamp : StampsFrom(std::time(nullptr), 5)) {
    for (std::string name : {"prefs.txt.damaged-" + stamp, "prefs.txt.damaged-" + stamp + "-2"}) {
      WriteFile(dir_ / name, "earlier " + name);
      taken.insert(name);
    }
  }

  FilePrefsStore store(path_.string());
  std::string message = store.Open();
  EXPECT_NE(message.find("line 2:"), std::string::npos) << message;

  std::set<std::string> names = Names(dir_);
  // The ten earlier files, the store itself and one new copy: twelve names. It has to hold before
  // the new name is searched for below.
  ASSERT_EQ(names.size(), taken.size() + 2);
  for (const std::string& name : taken) EXPECT_EQ(ReadFile(dir_ / name), "earlier " + name);
  std::string moved;
  for (const std::string& name : names)
    if (!taken.count(name) && name != "prefs.txt") moved = name;
  // Without its last two characters the new name must be one of the occupied ones: "-3" is added
  // to the plain stamped name, not to the one ending in "-2".
  EXPECT_TRUE(taken.count(moved.substr(0, moved.size() - 2))) << moved;
  EXPECT_EQ(moved.substr(moved.size() - 2), "-3") << moved;
  EXPECT_EQ(ReadFile(dir_ / moved), damaged);
  EXPECT_NE(message.find((dir_ / moved).string()), std::string::npos) << message;
}

// Only a regular file is ever read, set aside or replaced: a folder, a
// device or a link to one is left exactly as it is.
TEST_F(PrefsFile, WhatIsNotAFileIsNeverMovedOrWritten) {
  fs::create_directory(dir_ / "folder");
  WriteFile(dir_ / "folder" / "inside", "keep");
  fs::create_directory_symlink(dir_ / "folder", dir_ / "link-to-folder");
  fs::create_symlink("/dev/null", dir_ / "link-to-device");
  // The listing hides just prefs.txt.lock, so a temporary file, a copy or a lock under one of
  // these other names would show up as a difference.
  const std::set<std::string> before = Names(dir_);
  for (std::string name : {"folder", "link-to-folder", "link-to-device"}) {
    FilePrefsStore store((dir_ / name).string());
    std::string message = store.Open();
    EXPECT_NE(message.find("not a file"), std::string::npos) << message;
    EXPECT_NE(store.notice().find((dir_ / name).string()), std::string::npos) << store.notice();
    store.Set("A", 1);
    // Refused at Open and again at the flush, so a caller that ignores the first message still
    // cannot write over the folder or device.
    EXPECT_NE(store.Flush().find("not a file"), std::string::npos) << name;
    EXPECT_FALSE(store.flushError().empty());
    EXPECT_EQ(Names(dir_), before) << name;
  }
  EXPECT_EQ(ReadFile(dir_ / "folder" / "inside"), "keep");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link-to-folder"));
}

// Saving through a link to a file replaces the file and keeps the link.
TEST_F(PrefsFile, ALinkToAFileIsFollowed) {
  fs::create_directory(dir_ / "real");
  // The real file lives in another folder, so a rename onto the link itself would show: path_
  // would become a regular file and this one would keep A=1.
  WriteFile(dir_ / "real" / "prefs.txt", std::string(kHeader) + "A=1\n# end 1\n");
  fs::create_symlink(dir_ / "real" / "prefs.txt", path_);
  FilePrefsStore store(path_.string());
  EXPECT_EQ(store.Open(), "");
  EXPECT_EQ(store.Get("A"), 1);
  store.Set("A", 2);
  ASSERT_EQ(store.Flush(), "");
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(ReadFile(dir_ / "real" / "prefs.txt"), std::string(kHeader) + "A=2\n# end 1\n");
}

// Sets or clears the append-only flag of a folder: while it is set, nothing
// in it can be renamed, even by root. False where the file system lacks it.
bool AppendOnly(const fs::path& dir, bool on) {
#ifndef FS_IOC_SETFLAGS
  (void)dir, (void)on;
  // Without these ioctls the caller gets false and skips its test.
  return false;
#else
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // The current flags are read first so that the folder's other flags are kept. If the read fails,
  // the && below also stops the write, and flags that were never read are not set.
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
#endif
}

TEST_F(PrefsFile, ADamagedFileThatCannotBeMovedAsideIsNeverSavedOver) {
  const std::string damaged = "# escape-room saved progress\nHasamiToruSave=oops\nRedKagiToruSave=1\n";
  WriteFile(path_, damaged);
  // Setting the flag takes a privilege that ordinary users lack, so the test is normally skipped
  // outside root.
  if (!AppendOnly(dir_, true)) GTEST_SKIP() << "the file system cannot make a folder append-only here";
  FilePrefsStore store(path_.string());
  std::string message = store.Open();
  store.Set("HasamiToruSave", 1);
  std::string error = store.Flush();
  // Cleared before the checks, because TearDown could not delete anything from the folder while
  // the flag is set.
  AppendOnly(dir_, false);
  EXPECT_NE(message.find("copying it aside failed"), std::string::npos) << message;
  EXPECT_EQ(store.Get("RedKagiToruSave"), 1) << "what can be read is still played";
  // The flush has to refuse although there are pending values: the damaged file is still the only
  // copy of the line that could not be read.
  EXPECT_NE(error.find("kept as it is"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(path_), damaged);
}

// A file of garbage costs a few problems in memory, not one per line; the
// count still says how many there are.
TEST(PrefsParse, ManyBadLinesKeepTheFirstFewAndTheirCount) {
  std::string text = kHeader;
  for (int i = 0; i < 1000; ++i) text += "x\n";
  text += "A=1\n";
  FilePrefsStore::Parsed p = FilePrefsStore::Parse(text);
  EXPECT_EQ(p.values, (Values{{"A", 1}}));
  EXPECT_EQ(p.problemCount, 1001u) << "every bad line and the missing end line";
  // The limit applies to problems of single lines; the one about the file as a whole is added on
  // top, hence the + 1.
  ASSERT_EQ(p.problems.size(), FilePrefsStore::kProblemsKept + 1);
  EXPECT_EQ(p.problems.front().line, 2);
  EXPECT_EQ(p.problems.back().line, 0) << "the file-wide problem is kept past the limit";
}

TEST(PrefsKey, ValidKey) {
  for (std::string good : {"HasamiToruSave", "MeganeDeMiruSave01", "a-b_c.1", "\xC3\x9Cni", "x"})
    EXPECT_TRUE(FilePrefsStore::ValidKey(good)) << good;
  // Each of these would break the line format or be misread: "=" ends the key, "#" starts a
  // comment, and spaces, line ends and control characters do not belong in a key. "#" is refused
  // in the middle as well, not just in front.
  for (std::string bad : {"", "a b", " a", "a=b", "#a", "a#b", "a\tb", "a\nb", "a\rb", "a\x7f"})
    EXPECT_FALSE(FilePrefsStore::ValidKey(bad)) << bad;
  // The length is given because a string built from the bare literal would stop at the zero byte
  // and test the valid key "a".
  EXPECT_FALSE(FilePrefsStore::ValidKey(std::string("a\0b", 3)));
}

// These tests change the environment of the whole test process, so both variables are saved before
// each test and put back after it.
class DefaultPathTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      // Keeps an unset variable apart from an empty one: nullopt leads to unsetenv on the way
      // back, while an empty string is set again as empty.
      saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
  }
  void TearDown() override {
    for (auto& [name, v] : saved_) {
      if (v) ::setenv(name.c_str(), v->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(DefaultPathTest, PrefersXdgDataHome) {
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  ::setenv("HOME", "/home/player", 1);
  EXPECT_EQ(FilePrefsStore::DefaultPath(), "/data/home/escape-room/prefs.txt");
}

TEST_F(DefaultPathTest, FallsBackToHomeWhenXdgIsUnsetOrRelative) {
  ::setenv("HOME", "/home/player", 1);
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(FilePrefsStore::DefaultPath(), "/home/player/.local/share/escape-room/prefs.txt");
  ::setenv("XDG_DATA_HOME", "", 1);
  // A variable that is set but empty counts as unset; joined as it is, it would give a path that
  // does not start from the home folder.
  EXPECT_EQ(FilePrefsStore::DefaultPath(), "/home/player/.local/share/escape-room/prefs.txt");
  ::setenv("XDG_DATA_HOME", "relative/dir", 1);
  // A relative value is ignored, because the store would otherwise move with the folder the game
  // is started from.
  EXPECT_EQ(FilePrefsStore::DefaultPath(), "/home/player/.local/share/escape-room/prefs.txt");
}

}  // namespace
