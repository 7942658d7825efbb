// escape-room: the desktop game, or the headless script runner.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Scripts/Controllers.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Settings.h"
#include "platform/core/SettingsCheck.h"
#include "platform/headless/ScriptRunner.h"
#include "platform/files/AtomicFile.h"
#include "platform/prefs/FilePrefsStore.h"
#ifdef ESCAPE_HAVE_SDL
#include "platform/sdl/Desktop.h"
#elif defined(ESCAPE_WINDOWED_NAME)
#include "app/Window.h"
#endif

namespace {

constexpr const char* kUsage =
    "usage: escape-room [options]\n"
    "  (no options)            play the game in a window\n"
    "  --headless --script F   play script F with no window (F '-' reads standard input)\n"
    "  --script F              play script F in the window\n"
    "  --prefs PATH            the saved-progress file (default: the user's data folder)\n"
    "  --fresh-prefs           start from no saved progress (removes the --prefs file first)\n"
    "  --content DIR           the content folder\n"
    "  --platform NAME         the platform reported to the game: desktop or android\n"
    "  --set NAME=VALUE        override a setting of content/settings.yaml\n"
    "  --window WxH            window size in pixels\n"
    "  --screenshot FILE       write a PNG of the window and exit (with --after SECONDS)\n"
    "  --record FILE           write this session's input as a script (refuses an existing FILE)\n"
    "  --force                 let --record replace an existing file\n";

struct Options {
  bool headless = false;
  std::optional<std::string> script, prefs, content, window, screenshot, record;
  double after = 0;
  bool freshPrefs = false;
  bool force = false;
  std::vector<std::string> overrides;
};

int Fail(const std::string& message) {
  std::cerr << "escape-room: " << message << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    std::optional<std::string>* slot = nullptr;
    if (a == "--headless") o.headless = true;
    else if (a == "--fresh-prefs") o.freshPrefs = true;
    else if (a == "--force") o.force = true;
    else if (a == "--help" || a == "-h") { std::cout << kUsage; return 0; }
    else if (a == "--script") slot = &o.script;
    else if (a == "--prefs") slot = &o.prefs;
    else if (a == "--content") slot = &o.content;
    else if (a == "--window") slot = &o.window;
    else if (a == "--screenshot") slot = &o.screenshot;
    else if (a == "--record") slot = &o.record;
    else if (a == "--after" || a == "--set" || a == "--platform") {
      auto v = value();
      if (!v) return Fail(a + " needs a value");
      if (a == "--after") {
        try { o.after = std::stod(*v); } catch (...) { return Fail("--after needs seconds, got '" + *v + "'"); }
      } else {
        o.overrides.push_back(a == "--platform" ? "platform=" + *v : *v);
      }
      continue;
    } else return Fail("unknown option '" + a + "'");
    if (slot) {
      auto v = value();
      if (!v) return Fail(a + " needs a value");
      *slot = *v;
    }
  }

  engine::ClassRegistry::Instance().Add(ControllerClasses());

  std::string content = o.content.value_or(ESCAPE_CONTENT_DIR);
  if (std::error_code ec; !std::filesystem::is_directory(content, ec))
    return Fail(std::string("the content folder ") + content +
                (std::filesystem::exists(content, ec) ? " is not a folder" : " does not exist"));
  engine::Settings settings;
  try {
    std::string file = (std::filesystem::path(content) / "settings.yaml").string();
    if (std::filesystem::exists(file)) settings = engine::Settings::Load(file);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
  settings.Set("content", content);
  for (auto& ov : o.overrides)
    if (auto error = settings.Override(ov); !error.empty()) return Fail(error);
  if (auto errors = engine::CheckSettings(settings); !errors.empty()) {
    for (const std::string& e : errors) std::cerr << e << "\n";
    return 2;
  }
  if (o.window && !engine::ValidWindowSize(*o.window))
    return Fail("--window is WxH in pixels (like 450x800) or NN% of the screen's height, got '" + *o.window + "'");

  std::string prefs = o.prefs.value_or(engine::FilePrefsStore::DefaultPath());
  // The store replaces and sets aside only regular files: anything else there is the user's.
  if (std::string why = engine::CheckFileTarget(prefs); !why.empty())
    return Fail("the saved-progress file " + prefs + " " + why + "; name a file with --prefs PATH");
  if (o.freshPrefs) {
    if (!o.prefs) return Fail("--fresh-prefs needs --prefs PATH (it removes that file)");
    std::error_code ec;
    std::filesystem::remove(prefs, ec);
  }

  if (o.record) {
    // A recording never silently replaces a file the user may need.
    if (std::string why = engine::CheckFileTarget(*o.record); !why.empty())
      return Fail("cannot record to " + *o.record + ": it " + why);
    std::error_code ec;
    if (!o.force && std::filesystem::exists(std::filesystem::symlink_status(*o.record, ec)))
      return Fail("--record " + *o.record + ": the file exists; add --force to replace it");
  }
  if (o.headless) {
    if (!o.script) return Fail("--headless needs --script FILE");
    std::ifstream file;
    std::istream* in = &std::cin;
    if (*o.script != "-") {
      file.open(*o.script);
      if (!file) return Fail("cannot read script '" + *o.script + "'");
      in = &file;
    }
    engine::ScriptRunner runner(settings, prefs, std::cout);
    return runner.Run(*in);
  }
#ifdef ESCAPE_HAVE_SDL
  DesktopOptions d;
  d.settings = settings;
  d.prefsPath = prefs;
  d.script = o.script;
  d.window = o.window;
  d.screenshot = o.screenshot;
  d.screenshotAfter = o.after;
  d.record = o.record;
  d.force = o.force;
  for (auto& ov : o.overrides) d.commandLineKeys.push_back(ov.substr(0, ov.find('=')));
  return RunDesktop(d);
#elif defined(ESCAPE_WINDOWED_NAME)
  return RunWindowed(argv);
#else
  return Fail("this build has no window; run with --headless --script FILE");
#endif
}
