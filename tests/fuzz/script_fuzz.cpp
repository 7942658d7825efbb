// Any bytes as a script, played against the shipped game with a store in
// memory: the runner never crashes; each input may run at most a few
// seconds of game time, so that waits do not stall the fuzzer.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "Scripts/Controllers.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/ParsedFiles.h"
#include "platform/headless/ScriptRunner.h"

namespace {

struct OutOfTime {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = [] {
    engine::ClassRegistry::Instance().Add(ControllerClasses());
    return true;
  }();
  (void)registered;
  engine::ClassRegistry::Instance().ResetAllVars();
  engine::Settings settings;
  settings.Set("content", ESCAPE_CONTENT_DIR);
  settings.Set("preload", "false");
  std::ostringstream out;
  engine::ScriptRunner runner(settings, "", out);
  int frames = 0;
  runner.SetFrameDriver([&](engine::Engine& e, const engine::FrameInput& in) {
    if (++frames > 600) throw OutOfTime{};
    e.Frame(in, 1.0f / 60.0f);
  });
  std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
  try {
    runner.Run(script);
  } catch (const OutOfTime&) {
  }
  return 0;
}
