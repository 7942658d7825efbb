// A recording goes to its file in one step, and never over an existing file
// unless asked to (--force).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/sdl/Recorder.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using testing_support::ReadFile;

// Checks the rule against overwriting at both places it applies: the check of the target before a
// recording and the save after it. One short recording is saved three times, refused over an
// existing file, written to a new path, then forced over the existing one, with the contents on
// disk compared each time.
TEST(Recording, NeverReplacesAFileUnlessForced) {
  const fs::path dir = fs::temp_directory_path() / ("sdl_record_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  const fs::path mine = dir / "settings.yaml", fresh = dir / "new.script";
  std::ofstream(mine) << "mine";

  EXPECT_EQ(sdl::Recorder::CheckTarget(fresh.string(), false), "");
  EXPECT_EQ(sdl::Recorder::CheckTarget(mine.string(), false), mine.string() + " exists; add --force to replace it");
  EXPECT_EQ(sdl::Recorder::CheckTarget(mine.string(), true), "");
  // Force allows replacing a file, not a folder.
  EXPECT_NE(sdl::Recorder::CheckTarget((dir / "folder").string(), true).find("is a folder"), std::string::npos);

  sdl::Recorder r;
  r.Begin("Opening", "desktop");
  r.Frame({});
  r.Finish();
  // The file appeared while the session ran: it is kept.
  EXPECT_NE(r.Save(mine.string(), false).find("add --force"), std::string::npos);
  // The refused save must leave the old contents whole, not merely return an error.
  EXPECT_EQ(ReadFile(mine), "mine");
  EXPECT_EQ(r.Save(fresh.string(), false), "");
  EXPECT_EQ(ReadFile(fresh), r.Text());
  EXPECT_NE(r.Text().find("scene Opening\nframes\n"), std::string::npos) << r.Text();
  EXPECT_EQ(r.Save(mine.string(), true), "");
  EXPECT_EQ(ReadFile(mine), r.Text());
  std::size_t files = 0;
  // Adds 1 for a regular file and 0 for the subfolder, so the two saved targets give 2 and a
  // leftover temporary file would give 3.
  for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 2u) << "no temporary file is left";
  fs::remove_all(dir);
}

}  // namespace
