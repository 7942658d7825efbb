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
#include "platform/headless/RecordTarget.h"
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
    "  --unpaced               with --script in the window: run its frames without waiting for the clock\n"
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
  bool unpaced = false;
  bool help = false;
  std::vector<std::string> overrides;
};

int Fail(const std::string& message) {
  std::cerr << "escape-room: " << message << "\n" << kUsage;
  return 2;
}

// An option: its name, whether it takes a value, and what it does with it;
// an error message when the value is wrong.
struct Option {
  const char* name;
  bool takesValue;
  std::string (*apply)(Options&, const std::string& value);
};

std::string Seconds(Options& o, const std::string& v) {
  try {
    o.after = std::stod(v);
  } catch (...) {
    return "--after needs seconds, got '" + v + "'";
  }
  return "";
}

const Option kOptions[] = {
    {"--headless", false, [](Options& o, const std::string&) { o.headless = true; return std::string(); }},
    {"--fresh-prefs", false, [](Options& o, const std::string&) { o.freshPrefs = true; return std::string(); }},
    {"--force", false, [](Options& o, const std::string&) { o.force = true; return std::string(); }},
    {"--unpaced", false, [](Options& o, const std::string&) { o.unpaced = true; return std::string(); }},
    {"--help", false, [](Options& o, const std::string&) { o.help = true; return std::string(); }},
    {"-h", false, [](Options& o, const std::string&) { o.help = true; return std::string(); }},
    {"--script", true, [](Options& o, const std::string& v) { o.script = v; return std::string(); }},
    {"--prefs", true, [](Options& o, const std::string& v) { o.prefs = v; return std::string(); }},
    {"--content", true, [](Options& o, const std::string& v) { o.content = v; return std::string(); }},
    {"--window", true, [](Options& o, const std::string& v) { o.window = v; return std::string(); }},
    {"--screenshot", true, [](Options& o, const std::string& v) { o.screenshot = v; return std::string(); }},
    {"--record", true, [](Options& o, const std::string& v) { o.record = v; return std::string(); }},
    {"--after", true, Seconds},
    {"--set", true, [](Options& o, const std::string& v) { o.overrides.push_back(v); return std::string(); }},
    {"--platform", true, [](Options& o, const std::string& v) { o.overrides.push_back("platform=" + v); return std::string(); }},
};

// The command line into `o`; an error message, empty when it reads.
std::string Parse(const std::vector<std::string>& args, Options& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Option* option = nullptr;
    for (const Option& candidate : kOptions)
      if (args[i] == candidate.name) option = &candidate;
    if (!option) return "unknown option '" + args[i] + "'";
    if (option->takesValue && i + 1 >= args.size()) return args[i] + " needs a value";
    std::string value = option->takesValue ? args[++i] : "";
    if (std::string error = option->apply(o, value); !error.empty()) return error;
    // --help answers at once, whatever follows.
    if (o.help) return "";
  }
  return "";
}

// The settings: content/settings.yaml, then the command line's. 0, or the exit status.
int ReadSettings(const Options& o, engine::Settings& settings) {
  std::string content = o.content.value_or(ESCAPE_CONTENT_DIR);
  if (std::error_code ec; !std::filesystem::is_directory(content, ec))
    return Fail(std::string("the content folder ") + content +
                (std::filesystem::exists(content, ec) ? " is not a folder" : " does not exist"));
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
  return 0;
}

// The files the run writes: the store (`prefs`, removed first with
// --fresh-prefs) and a recording. 0, or the exit status.
int CheckFiles(const Options& o, const std::string& prefs) {
  // The store replaces and sets aside only regular files: anything else there is the user's.
  if (std::string why = engine::CheckFileTarget(prefs); !why.empty())
    return Fail("the saved-progress file " + prefs + " " + why + "; name a file with --prefs PATH");
  if (o.freshPrefs) {
    if (!o.prefs) return Fail("--fresh-prefs needs --prefs PATH (it removes that file)");
    std::error_code ec;
    std::filesystem::remove(prefs, ec);
  }
  // The one check of --record, before any window opens.
  if (o.record) {
    const engine::RecordTarget t = engine::CheckRecordTarget(*o.record, o.force);
    if (!t.notAFile.empty()) return Fail("cannot record to " + *o.record + ": it " + t.notAFile);
    if (t.exists) return Fail("--record " + *o.record + ": the file exists; add --force to replace it");
  }
  return 0;
}

int RunHeadless(const Options& o, const engine::Settings& settings, const std::string& prefs) {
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

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (std::string error = Parse(std::vector<std::string>(argv + 1, argv + argc), o); !error.empty()) return Fail(error);
  if (o.help) {
    std::cout << kUsage;
    return 0;
  }
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  engine::Settings settings;
  if (int status = ReadSettings(o, settings)) return status;
  std::string prefs = o.prefs.value_or(engine::FilePrefsStore::DefaultPath());
  if (int status = CheckFiles(o, prefs)) return status;
  if (o.headless) return RunHeadless(o, settings, prefs);
#ifdef ESCAPE_HAVE_SDL
  DesktopOptions d;
  d.settings = settings;
  d.prefsPath = prefs;
  d.script = o.script;
  d.unpaced = o.unpaced;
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
