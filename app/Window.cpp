#include "app/Window.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <string>

namespace {

constexpr const char* kHeadless = "; to play without a window, run: escape-room --headless --script FILE\n";

}  // namespace

int RunWindowed(int argc, char** argv) {
  std::error_code ec;
  // Beside this executable, whatever the working folder or the library path.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    std::cerr << "escape-room: cannot find the windowed game: " << ec.message() << kHeadless;
    return 2;
  }
  const std::string module = (self.parent_path() / ESCAPE_WINDOW_MODULE_NAME).string();
  // Lazy: most of SDL's functions are never called in a run.
  void* handle = dlopen(module.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    std::cerr << "escape-room: cannot load the windowed game: " << dlerror() << kHeadless;
    return 2;
  }
  using Entry = int (*)(int, char**);
  auto entry = reinterpret_cast<Entry>(dlsym(handle, "EscapeRoomWindow"));
  if (!entry) {
    std::cerr << "escape-room: " << module << " is not the windowed game: " << dlerror() << kHeadless;
    return 2;
  }
  // What this side wrote is out before the module writes through its own streams.
  std::cout.flush();
  return entry(argc, argv);
}
