// Every test process keeps its temporary files (prefs files, their locks,
// scene folders) in a folder of its own, removed when its tests are done:
// the suite leaves nothing behind in the machine's temp folder. Both ways a
// test asks for the temp folder, ::testing::TempDir() and
// std::filesystem::temp_directory_path(), lead there, and so does a game
// process a test starts.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

class TempFolder : public testing::Environment {
 public:
  void SetUp() override {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return;
    // Made anew with a name no other process has: under node every
    // process has the same id.
    std::string name = (base / ("escape-tests-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(name.data())) return;
    folder_ = name;
    // As a folder made the usual way: some tests run the game as another user.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec, ec);
    ::setenv("TMPDIR", folder_.c_str(), 1);
    ::setenv("TEST_TMPDIR", (folder_.string() + "/").c_str(), 1);
  }
  void TearDown() override {
    if (folder_.empty()) return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

 private:
  fs::path folder_;
};

[[maybe_unused]] testing::Environment* const kTempFolder = testing::AddGlobalTestEnvironment(new TempFolder);

}  // namespace
