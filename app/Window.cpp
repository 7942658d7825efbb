#include "app/Window.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

int RunWindowed(char** argv) {
  std::error_code ec;
  // Beside this executable, whatever the working folder or the PATH.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    std::cerr << "escape-room: cannot find the windowed game: " << ec.message() << "\n";
    return 2;
  }
  std::string windowed = (self.parent_path() / ESCAPE_WINDOWED_NAME).string();
  execv(windowed.c_str(), argv);
  std::cerr << "escape-room: cannot start the windowed game " << windowed << ": " << std::strerror(errno)
            << "; to play without a window, run: escape-room --headless --script FILE\n";
  return 2;
}
