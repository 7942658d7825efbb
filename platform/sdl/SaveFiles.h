#pragma once
// Files the desktop front end writes, through the game's one atomic write.

#include <SDL2/SDL.h>

#include <string>

namespace sdl {

// Encodes the surface as PNG in memory and puts it at `path` in one step;
// a file already there is replaced only when `replace` says so. An error
// message, empty on success.
std::string SavePng(SDL_Surface* surface, const std::string& path, bool replace);

}  // namespace sdl
