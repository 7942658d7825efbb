// The two SDL2_image functions the window calls (platform/sdl/Renderer.cpp
// for a scene's pictures, platform/sdl/SaveFiles.cpp for screenshots),
// defined here so that natively the library and the codecs it brings are
// loaded the first time either is called, not with the program: the title
// needs neither. The browser's one program links SDL2_image itself.
#ifndef __EMSCRIPTEN__

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <string>

namespace {

struct Image {
  SDL_Texture* (*loadTexture)(SDL_Renderer*, const char*) = nullptr;
  int (*savePngRw)(SDL_Surface*, SDL_RWops*, int) = nullptr;
};

// Null when the library cannot be loaded; SDL_GetError says why.
const Image* Library() {
  static Image image;
  static std::string why = "a function is missing";
  static const bool ok = [] {
    void* lib = SDL_LoadObject("libSDL2_image-2.0.so.0");
    if (!lib) {
      why = SDL_GetError();
      return false;
    }
    image.loadTexture =
        reinterpret_cast<decltype(image.loadTexture)>(SDL_LoadFunction(lib, "IMG_LoadTexture"));
    image.savePngRw = reinterpret_cast<decltype(image.savePngRw)>(SDL_LoadFunction(lib, "IMG_SavePNG_RW"));
    return image.loadTexture && image.savePngRw;
  }();
  if (!ok) SDL_SetError("cannot load SDL2_image (%s)", why.c_str());
  return ok ? &image : nullptr;
}

}  // namespace

extern "C" SDL_Texture* IMG_LoadTexture(SDL_Renderer* renderer, const char* file) {
  const Image* image = Library();
  return image ? image->loadTexture(renderer, file) : nullptr;
}

extern "C" int IMG_SavePNG_RW(SDL_Surface* surface, SDL_RWops* dst, int freedst) {
  const Image* image = Library();
  if (image) return image->savePngRw(surface, dst, freedst);
  if (freedst && dst) SDL_RWclose(dst);
  return -1;
}

#endif
