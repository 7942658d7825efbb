// escape-room: the desktop game, or the headless script runner.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Scripts/Controllers.h"
#include "platform/Numbers.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Settings.h"
#include "platform/core/SettingsCheck.h"
#include "platform/headless/RecordTarget.h"
#include "platform/headless/ScriptRunner.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/PathCheck.h"
#include "platform/prefs/FilePrefsStore.h"
#include "platform/session/Signals.h"
#ifdef ESCAPE_HAVE_SDL
#include "platform/sdl/Desktop.h"
#elif defined(ESCAPE_WINDOW_MODULE_NAME)
#include "app/Window.h"
#endif

namespace {

// Goes to standard output for --help, and to standard error after each message from Fail.
constexpr const char* kUsage =
    "usage: escape-room [options]\n"
    "  (no options)            play the game in a window\n"
    "  --headless --script F   play script F with no window (F '-' reads standard input)\n"
    "  --script F              play script F in the window\n"
    "  --unpaced               with --script in the window: run its frames without waiting for the clock\n"
    "  --prefs PATH            the saved-progress file (default: the user's data folder)\n"
    "  --fresh-prefs           start from no saved progress (erases the --prefs file's progress first)\n"
    "  --content DIR           the content folder\n"
    "  --platform NAME         the platform reported to the game: desktop or android\n"
    "  --set NAME=VALUE        override a setting of content/settings.yaml\n"
    "  --window WxH            window size in pixels\n"
    "  --screenshot FILE       write a PNG of the window and exit (refuses an existing FILE)\n"
    "  --after SECONDS         with --screenshot: when to take it (0 to 3600, default 0)\n"
    "  --record FILE           write this session's input as a script (refuses an existing FILE)\n"
    "  --force                 let --record or --screenshot replace an existing file\n"
    "Each option may be given once, --set once for each setting.\n";

// The optional members tell an option not given from one given an empty or zero value; Unused and
// CheckFiles rely on that.
struct Options {
  bool headless = false;
  std::optional<std::string> script, prefs, content, window, screenshot, record;
  std::optional<double> after;
  bool freshPrefs = false;
  bool force = false;
  bool unpaced = false;
  bool help = false;
  std::vector<std::string> overrides;
};

// Returns the exit status for a wrong command line, so a caller can report and leave in one
// statement.
int Fail(const std::string& message) {
  std::cerr << "escape-room: " << message << "\n" << kUsage;
  return 2;
}

// An option: its name, whether it takes a value, and what it does with it;
// an error message when the value is wrong. Given twice, an option is an
// error (the second would silently win), except --set for another setting.
struct Option {
  const char* name;
  bool takesValue;
  // A plain function pointer, so the lambdas in the table can capture nothing, and Parse can
  // compare it with Set.
  std::string (*apply)(Options&, const std::string& value);
};

// The limit is also written out in the usage text and in the message of Seconds; change all three
// together.
constexpr double kLongestWait = 3600;

std::string Seconds(Options& o, const std::string& v) {
  const std::optional<double> seconds = Numbers::ParseDouble(v);
  // Tests for a missing number first, since the comparisons read it. Both ends are allowed: 0 and
  // 3600 pass, 3601 does not.
  if (!seconds || *seconds < 0 || *seconds > kLongestWait)
    return "--after is a number of seconds from 0 to 3600, got '" + v + "'";
  o.after = *seconds;
  return "";
}

std::string Set(Options& o, const std::string& v) {
  // Without an equals sign the whole text is taken as the name; ReadSettings later hands it to
  // Override, which can refuse it.
  const std::string name = v.substr(0, v.find('='));
  for (const std::string& given : o.overrides)
    if (given.substr(0, given.find('=')) == name) return "the setting " + name + " is given twice";
  o.overrides.push_back(v);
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
    {"--set", true, Set},
    {"--platform", true, [](Options& o, const std::string& v) { return Set(o, "platform=" + v); }},
};

// The command line into `o`; an error message, empty when it reads.
std::string Parse(const std::vector<std::string>& args, Options& o) {
  // Holds addresses of rows in kOptions, so two options are the same only when they are the same
  // row.
  std::vector<const Option*> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Option* option = nullptr;
    for (const Option& candidate : kOptions)
      if (args[i] == candidate.name) option = &candidate;
    // A value without an option in front of it ends up here too.
    if (!option) return "unknown option '" + args[i] + "'";
    // --set and --platform check their setting instead.
    if (option->apply != Set) {
      if (std::find(given.begin(), given.end(), option) != given.end()) return args[i] + " is given twice";
      given.push_back(option);
    }
    // Guards the step to the next argument below. That argument is taken as it stands, even if it
    // looks like an option: --script --headless names a script called --headless.
    if (option->takesValue && i + 1 >= args.size()) return args[i] + " needs a value";
    std::string value = option->takesValue ? args[++i] : "";
    // Options apply from left to right, so an error before --help wins: --after -1 --help reports
    // the wrong number and prints no help on its own.
    if (std::string error = option->apply(o, value); !error.empty()) return error;
    // --help answers at once, whatever follows.
    if (o.help) return "";
  }
  return "";
}

// An option that would do nothing in the chosen mode; empty when none.
std::string Unused(const Options& o) {
  // The first match is the one reported. A missing --script with --headless is left to
  // RunHeadless.
  if (o.headless && o.record) return "--record records the window's input; it does nothing with --headless";
  if (o.headless && o.screenshot) return "--screenshot takes a picture of the window; it does nothing with --headless";
  if (o.headless && o.window) return "--window sizes the window; it does nothing with --headless";
  if (o.headless && o.unpaced) return "--unpaced runs a script in the window without the clock; it does nothing with --headless";
  if (o.unpaced && !o.script) return "--unpaced says how --script runs in the window; it does nothing without it";
  // Asks whether --after was given, not for its value, so --after 0 without --screenshot is
  // refused as well.
  if (o.after && !o.screenshot) return "--after says when --screenshot is taken; it does nothing without it";
  if (o.force && !o.record && !o.screenshot) return "--force lets --record or --screenshot replace a file; it does nothing without them";
  return "";
}

// The settings: content/settings.yaml, then the command line's. 0, or the exit status.
int ReadSettings(const Options& o, engine::Settings& settings) {
  std::string content = o.content.value_or(ESCAPE_CONTENT_DIR);
  // Checked before the settings file is looked for inside it.
  if (std::string why = engine::CheckContentFolder(content); !why.empty()) return Fail(why);
  try {
    std::string file = (std::filesystem::path(content) / "settings.yaml").string();
    // A folder without settings.yaml is no error: the settings stay as they were built, and the
    // command line still applies.
    if (std::filesystem::exists(file)) settings = engine::Settings::Load(file);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }
  // Comes after the file, so the folder in use replaces any content entry there, and before the
  // overrides, so --set content=DIR can still change it.
  settings.Set("content", content);
  for (auto& ov : o.overrides)
    if (auto error = settings.Override(ov); !error.empty()) return Fail(error);
  // An override may have named another folder since the first check. The settings themselves still
  // come from the folder chosen by --content or the default.
  if (std::string why = engine::CheckContentFolder(settings.Get("content")); !why.empty()) return Fail(why);
  // Prints every problem found, not just the first, and leaves out the usage text.
  if (auto errors = engine::CheckSettings(settings); !errors.empty()) {
    for (const std::string& e : errors) std::cerr << e << "\n";
    return 2;
  }
  if (o.window && !engine::ValidWindowSize(*o.window))
    return Fail("--window is WxH in pixels (like 450x800) or NN% of the screen's height, got '" + *o.window + "'");
  return 0;
}

// The files the run reads and writes: the script, the store (erased under
// its lock with --fresh-prefs, by the session), a recording and a
// screenshot. 0, or the exit status.
int CheckFiles(const Options& o, const std::string& prefs) {
  // A single dash stands for standard input, which has no path to check.
  if (o.script && *o.script != "-") {
    struct stat st{};
    if (::stat(o.script->c_str(), &st) != 0) return Fail("cannot read script '" + *o.script + "': " + engine::OsError(errno));
    // stat follows links, so a link to a regular file passes. A folder or a pipe is refused here,
    // before anything tries to open it.
    if (!S_ISREG(st.st_mode))
      return Fail("cannot read script '" + *o.script + "': it " + engine::CheckFileTarget(*o.script));
  }
  // The store replaces and sets aside only regular files: anything else there is the user's.
  if (std::string why = engine::CheckFileTarget(prefs); !why.empty())
    return Fail("the saved-progress file " + prefs + " " + why + "; name a file with --prefs PATH");
  // Without --prefs the erased file would be the default one in the user's data folder, so it has
  // to be named.
  if (o.freshPrefs && !o.prefs) return Fail("--fresh-prefs needs --prefs PATH (it erases that file's progress)");
  // The one check of what the run writes, before any window opens.
  for (const auto& [option, path] : {std::pair{"--record", o.record}, std::pair{"--screenshot", o.screenshot}}) {
    if (!path) continue;
    const engine::RecordTarget t = engine::CheckRecordTarget(*path, o.force);
    // Reported before the existing-file case, because --force is no answer to a target that is not
    // a file.
    if (!t.notAFile.empty()) return Fail(std::string("cannot write ") + option + " " + *path + ": it " + t.notAFile);
    if (t.exists) return Fail(std::string(option) + " " + *path + ": the file exists; add --force to replace it");
  }
  return 0;
}

int RunHeadless(const Options& o, const engine::Settings& settings, const std::string& prefs) {
  if (!o.script) return Fail("--headless needs --script FILE");
  // Declared out here because the input pointer refers to it until the run is over.
  std::ifstream file;
  std::istream* in = &std::cin;
  if (*o.script != "-") {
    file.open(*o.script);
    // CheckFiles only looked at the file's type; opening it can still fail, for example for lack
    // of permission.
    if (!file) return Fail("cannot read script '" + *o.script + "'");
    in = &file;
  }
  // Comes before the runner is built, so a signal that arrives while the session opens is already
  // noted when the run first asks.
  engine::CatchCloseSignals();
  engine::ScriptRunner runner(settings, prefs, std::cout);
  // What the store said is on standard error already.
  if (runner.session().refused()) return 2;
  // Erased only once the session has accepted the store, and before the first script line, so the
  // script starts without progress. A failed erase ends the run with nothing played.
  if (o.freshPrefs)
    if (std::string error = runner.session().EraseAll(); !error.empty()) {
      std::cerr << "escape-room: --fresh-prefs: " << error << "\n";
      return 2;
    }
  // A signal ends the run as the end of the script does: the store is flushed.
  runner.StopWhen([] { return engine::CloseSignal() != 0; });
  int status = runner.Run(*in);
  // Looked at after the run, and it takes precedence over the script's own status.
  if (int signal = engine::CloseSignal()) {
    std::cerr << "escape-room: " << engine::SignalName(signal) << ": the script was stopped and the game closed\n";
    // The shell's convention for a run ended by a signal: SIGINT, 2, gives 130 and SIGTERM, 15,
    // gives 143.
    return 128 + signal;
  }
  return status;
}

int Main(int argc, char** argv) {
  Options o;
  if (std::string error = Parse(std::vector<std::string>(argv + 1, argv + argc), o); !error.empty()) return Fail(error);
  // Answered before any setting or file is looked at, so help works even with a broken content
  // folder.
  if (o.help) {
    std::cout << kUsage;
    return 0;
  }
#if defined(ESCAPE_WINDOW_MODULE_NAME)
  // The window's side reads and checks the rest itself, with the same code.
  if (!o.headless) return RunWindowed(argc, argv);
#endif
  // The controller classes are registered before either kind of run is started.
  engine::ClassRegistry::Instance().Add(ControllerClasses());
  engine::Settings settings;
  // Zero means go on. With several mistakes on one command line, settings are reported first, then
  // files, then options without effect.
  if (int status = ReadSettings(o, settings)) return status;
  std::string prefs = o.prefs.value_or(engine::FilePrefsStore::DefaultPath());
  if (int status = CheckFiles(o, prefs)) return status;
  if (std::string error = Unused(o); !error.empty()) return Fail(error);
  if (o.headless) return RunHeadless(o, settings, prefs);
#ifdef ESCAPE_HAVE_SDL
  DesktopOptions d;
  d.settings = settings;
  d.prefsPath = prefs;
  d.script = o.script;
  d.unpaced = o.unpaced;
  d.window = o.window;
  d.screenshot = o.screenshot;
  // Without --after the picture is due at 0 seconds.
  d.screenshotAfter = o.after.value_or(0);
  d.freshPrefs = o.freshPrefs;
  d.record = o.record;
  d.force = o.force;
  // The title is on screen before the sound device and its libraries are opened.
  d.soundAfterFirstFrame = true;
  // Passes on the names alone: platform=android becomes platform.
  for (auto& ov : o.overrides) d.commandLineKeys.push_back(ov.substr(0, ov.find('=')));
  return RunDesktop(d);
#else
  // Headless runs have returned above, so this is reached only when a window was wanted.
  return Fail("this build has no window; run with --headless --script FILE");
#endif
}

}  // namespace

#ifdef ESCAPE_WINDOW_MODULE
// What the launcher calls, with its own command line (app/Window.cpp).
extern "C" __attribute__((visibility("default"))) int EscapeRoomWindow(int argc, char** argv) {
  // The launcher finds this function by name through dlsym, so it needs C linkage, default
  // visibility and this exact name. The command line is parsed a second time here. The module must
  // be built without ESCAPE_WINDOW_MODULE_NAME, or Main would go to RunWindowed again.
  return Main(argc, argv);
}
#else
int main(int argc, char** argv) { return Main(argc, argv); }
#endif
