/*
 * Turns a surface into a PNG file in two steps: the encoder writes through a small stream of
 * callbacks into a string, and the finished string then goes to the atomic write in one call. If
 * encoding fails, the function returns before anything is written to the path. The stream reaches
 * its string through its data pointer.
 */
#include "platform/sdl/SaveFiles.h"

#include <SDL2/SDL_image.h>

#include <cerrno>

#include "platform/files/AtomicFile.h"

namespace sdl {

namespace {

// An SDL stream that appends to a string; the encoder only writes.
size_t AppendWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* out = static_cast<std::string*>(rw->hidden.unknown.data1);
  out->append(static_cast<const char*>(data), size * count);
  // SDL counts objects here, not bytes; fewer than `count` would mean a failed write.
  return count;
}
Sint64 AppendSize(SDL_RWops* rw) { return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size()); }
Sint64 AppendSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  // Only "where am I" is answerable for an append-only stream.
  if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END)) return AppendSize(rw);
  return SDL_SetError("a screenshot stream cannot seek");
}
size_t NoRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
int NoClose(SDL_RWops*) { return 0; }

}  // namespace

std::string SavePng(SDL_Surface* surface, const std::string& path, bool replace) {
  std::string png;
  SDL_RWops rw{};
  rw.size = AppendSize;
  rw.seek = AppendSeek;
  rw.read = NoRead;
  rw.write = AppendWrite;
  rw.close = NoClose;
  rw.type = SDL_RWOPS_UNKNOWN;
  rw.hidden.unknown.data1 = &png;
  // The 0 keeps SDL from closing the stream, which is a local here.
  if (IMG_SavePNG_RW(surface, &rw, 0) != 0) return std::string("encoding the picture: ") + SDL_GetError();
  engine::AtomicWrite how;
  how.mode = 0644;
  how.replace = replace;
  std::string error = engine::WriteFileAtomically(path, png, how);
  if (!replace && error.find(engine::OsError(EEXIST)) != std::string::npos)
    return "a file came there since the start; it is kept (add --force to replace it)";
  return error;
}

}  // namespace sdl
