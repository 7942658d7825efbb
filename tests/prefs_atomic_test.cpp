// The one atomic write behind every file the game writes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/files/AtomicFile.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using testing_support::ReadFile;

// A set, because directory_iterator gives entries in no fixed order. Folders and links count too,
// so a comparison sees whatever is left in the folder.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class AtomicFile : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X in place, so the template has to be a writable string;
    // afterwards tmpl holds the real folder name.
    std::string tmpl = (fs::path(testing::TempDir()) / "atomic-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // With an error_code remove_all reports a failure instead of throwing, so cleanup cannot hide
    // the test's own result.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

struct WriteCase {
  const char* name;
  bool existing;
  engine::AtomicWrite how;
  bool ok;
  const char* after;  // the file's text afterwards
};

TEST_F(AtomicFile, ReplacesOrRefusesAndLeavesNoTemporary) {
  engine::AtomicWrite noReplace;
  noReplace.replace = false;
  engine::AtomicWrite shared;
  shared.mode = 0644;
  const WriteCase cases[] = {
      {"new file", false, {}, true, "new"},
      {"replaced", true, {}, true, "new"},
      {"no-replace, nothing there", false, noReplace, true, "new"},
      {"no-replace, a file there", true, noReplace, false, "old"},
      {"mode", false, shared, true, "new"},
  };
  for (const WriteCase& c : cases) {
    fs::path p = dir_ / "f.txt";
    // The cases share one path, so what the last case wrote must go first. Removing a file that is
    // not there is no error, which the first case relies on.
    fs::remove(p);
    // The stream is a temporary, closed at the end of this statement, so "old" is on disk before
    // the write under test begins.
    if (c.existing) std::ofstream(p) << "old";
    std::string error = engine::WriteFileAtomically(p.string(), "new", c.how);
    EXPECT_EQ(error.empty(), c.ok) << c.name << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find("File exists"), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_EQ(ReadFile(p), c.after) << c.name;
    // Checked for the refused write as well: a refusal must also clean up after itself.
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"f.txt"})) << c.name;
    struct stat st{};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // After a refusal the file is still the one ofstream made, whose mode comes from the umask and
    // not from c.how.
    if (c.ok) {
      EXPECT_EQ(st.st_mode & 0777, c.how.mode) << c.name;
    }
  }
}

TEST_F(AtomicFile, MissingFoldersOnlyWhenAsked) {
  fs::path p = dir_ / "a" / "b" / "f.txt";
  EXPECT_NE(engine::WriteFileAtomically(p.string(), "x"), "");
  // Looks at the topmost missing folder, so a path created only part of the way would be caught
  // too.
  EXPECT_FALSE(fs::exists(dir_ / "a"));
  engine::AtomicWrite how;
  how.makeFolders = true;
  EXPECT_EQ(engine::WriteFileAtomically(p.string(), "x", how), "");
  EXPECT_EQ(ReadFile(p), "x");
}

TEST_F(AtomicFile, OnlyRegularFilesOrNothingAreTargets) {
  std::ofstream(dir_ / "file") << "x";
  fs::create_directory(dir_ / "folder");
  fs::create_symlink(dir_ / "file", dir_ / "to-file");
  fs::create_symlink(dir_ / "folder", dir_ / "to-folder");
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  const std::pair<const char*, const char*> cases[] = {
      {"file", ""}, {"missing", ""}, {"to-file", ""}, {"folder", "is a folder, not a file"},
      {"to-folder", "is a link to a folder, not a file"}, {"dangling", "is a link to nothing"}};
  for (auto [name, why] : cases) {
    std::string got = engine::CheckFileTarget((dir_ / name).string());
    // The empty reason needs its own exact comparison: rfind("", 0) is 0 for every string, so the
    // prefix check below would accept any message. The prefix check lets a message go on after the
    // reason.
    if (std::string(why).empty()) EXPECT_EQ(got, "") << name;
    else EXPECT_EQ(got.rfind(why, 0), 0u) << name << ": " << got;
  }
  EXPECT_EQ(engine::CheckFileTarget("/dev/null"), "is a device, not a file");
}

}  // namespace
