// The floor for the game's window: a bare SDL2 program, linked with SDL2
// only, that opens a window as the game does, clears it, draws a rectangle
// and presents; with ESCAPE_FIRST_FRAME_FD set it says so on that
// descriptor after its first present and ends, as the game does.
// Usage: bare_window [WxH] [frames] [picture]; with a frame count it draws
// that many frames and prints each one's draw and present times in
// microseconds. With "picture" each frame first copies a picture as large
// as the window: the floor for any frame that paints the whole window.

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  int w = 576, h = 1024, frames = 0;
  if (argc > 1 && std::sscanf(argv[1], "%dx%d", &w, &h) != 2) return 2;
  if (argc > 2) frames = std::atoi(argv[2]);
  const bool picture = argc > 3 && std::strcmp(argv[3], "picture") == 0;
  if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 2;
  SDL_Window* win = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!win) return 2;
  SDL_Renderer* r = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  if (!r) return 2;
  SDL_Texture* full = nullptr;
  if (picture) {
    int ow = w, oh = h;
    SDL_GetRendererOutputSize(r, &ow, &oh);
    full = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, ow, oh);
    if (!full) return 2;
    // Not one colour, which a driver might store or copy as such.
    std::vector<Uint32> pixels(static_cast<std::size_t>(ow) * oh);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xff000000u | static_cast<Uint32>(i * 2654435761u >> 8);
    SDL_UpdateTexture(full, nullptr, pixels.data(), ow * 4);
  }
  const Uint64 hz = SDL_GetPerformanceFrequency();
  for (int i = 0; i < (frames > 0 ? frames : 1); ++i) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
    }
    const Uint64 t0 = SDL_GetPerformanceCounter();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    if (full) SDL_RenderCopy(r, full, nullptr, nullptr);
    SDL_SetRenderDrawColor(r, 51, 102, 153, 255);
    SDL_Rect rect{w / 4 + i % 8, h / 4, w / 2, h / 2};
    SDL_RenderFillRect(r, &rect);
    SDL_RenderFlush(r);
    const Uint64 t1 = SDL_GetPerformanceCounter();
    SDL_RenderPresent(r);
    const Uint64 t2 = SDL_GetPerformanceCounter();
    if (i == 0)
      if (const char* fd = std::getenv("ESCAPE_FIRST_FRAME_FD")) {
        const char line[] = "first frame\n";
        if (write(std::atoi(fd), line, sizeof line - 1) < 0) _exit(1);
        _exit(0);
      }
    if (frames > 0)
      std::printf("%lld %lld\n", static_cast<long long>((t1 - t0) * 1000000 / hz),
                  static_cast<long long>((t2 - t1) * 1000000 / hz));
  }
  if (full) SDL_DestroyTexture(full);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
