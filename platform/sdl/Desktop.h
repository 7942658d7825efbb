#pragma once
// The desktop front end: the game in a window on SDL2.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Settings.h"

struct DesktopOptions {
  // The game's settings; "content" names the content folder. Read here:
  // platform, volume (0..100), muted, window ("WxH" or "NN%" of the screen's
  // height), name (the window's title).
  engine::Settings settings;
  // Settings given on the command line: they win over the volume, mute and
  // text size the desktop remembers from the last session.
  std::vector<std::string> commandLineKeys;
  std::string prefsPath;              // the game's store
  bool freshPrefs = false;            // erase the store's progress first (under its lock)
  std::optional<std::string> script;  // run this script in the window, then exit with its status
  bool unpaced = false;               // the script's frames do not wait for the clock
  std::optional<std::string> window;  // "WxH": overrides the setting
  std::optional<std::string> screenshot;  // write a PNG of the window and exit...
  double screenshotAfter = 0;             // ...this many seconds after the start (or after the script)
  std::optional<std::string> record;      // write the session's input as a script
  bool force = false;                     // the recording may replace an existing file
  std::string startScene = "Opening";
  // The sound device (and its libraries) opened once the first frame is on
  // screen; a clip asked for before then plays when it is open.
  bool soundAfterFirstFrame = false;
  // Called once the first frame is on screen (benchmarks).
  std::function<void()> onFirstPresent;
};

// Runs the game until it ends; SIGTERM, SIGINT and SIGHUP end it as closing
// the window does. Exit status: 0 after a normal end, 2 when the store
// refuses the game (another game plays it, it cannot be read), no window can
// be opened or the first scene cannot start; with a script, the script's status.
int RunDesktop(const DesktopOptions& options);
