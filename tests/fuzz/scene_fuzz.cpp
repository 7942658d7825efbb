// Any bytes as a scene file, with includes: the input is cut at lines
// "#---" into the scene and two files it may include (fuzz1.yaml,
// fuzz2.yaml), beside a copy of the shipped scenes, which it may include as
// well. Loading either starts the scene or reports errors; a few frames run.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Scripts/Controllers.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/ParsedFiles.h"
#include "platform/prefs/FilePrefsStore.h"
#include "platform/session/Session.h"

namespace fs = std::filesystem;

namespace {

fs::path Content() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("scene-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::copy(ESCAPE_CONTENT_DIR, d, fs::copy_options::recursive);
    engine::ClassRegistry::Instance().Add(ControllerClasses());
    std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("scene-fuzz-" + std::to_string(::getpid()))); });
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path content = Content();
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    std::size_t cut = text.find("\n#---\n", start);
    parts.push_back(text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
    if (cut == std::string::npos || parts.size() == 3) break;
    start = cut + 6;
  }
  parts.resize(3);
  const char* names[] = {"Fuzz.yaml", "fuzz1.yaml", "fuzz2.yaml"};
  // The cache tells files apart by time and size; these change faster. The
  // shipped files stay parsed.
  for (int i = 0; i < 3; ++i) {
    std::ofstream(content / "scenes" / names[i], std::ios::binary) << parts[i];
    engine::ParsedFiles::Instance().Forget((content / "scenes" / names[i]).string());
  }

  engine::ClassRegistry::Instance().ResetAllVars();
  engine::Settings settings;
  settings.Set("content", content.string());
  settings.Set("preload", "false");
  engine::Observer quiet;
  engine::Session session(settings, "", quiet, 0);
  engine::Engine& game = *session.engine();
  if (game.LoadScene("Fuzz").empty())
    for (int i = 0; i < 3; ++i) game.Frame({}, 1.0f / 60.0f);
  return 0;
}
