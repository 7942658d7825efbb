#include "platform/sdl/Audio.h"

#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sdl {

namespace {
constexpr std::int32_t kFirstChannels = 32;
constexpr std::int32_t kMoreChannels = 16;
}  // namespace

Audio::Audio(std::string contentDir) : contentDir_(std::move(contentDir)) {}

Audio::~Audio() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (auto& [name, c] : clips_)
    if (c.chunk) Mix_FreeChunk(c.chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Audio::Open(std::string* error) {
  try {
    catalogue_ = Catalogue::Load(contentDir_ + "/sounds/sounds.yaml");
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  // Each of SDL's sound drivers in turn (the one named by SDL_AUDIODRIVER
  // alone, when set), leaving out the file and silent ones, and those for
  // sound cards when the machine has none: ALSA would only fill stderr.
  std::vector<std::string> drivers;
  if (!std::getenv("SDL_AUDIODRIVER")) {
    std::error_code ec;
    bool cards = std::filesystem::exists("/dev/snd", ec);
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
      std::string d = SDL_GetAudioDriver(i);
      if (d == "disk" || d == "dummy" || ((d == "alsa" || d == "dsp" || d == "sndio") && !cards)) continue;
      drivers.push_back(d);
    }
  } else {
    drivers.push_back("");
  }
  std::string why = "no sound driver";
  for (const std::string& d : drivers) {
    if (!d.empty()) SDL_SetHint(SDL_HINT_AUDIODRIVER, d.c_str());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = SDL_GetError();
      continue;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) {
      open_ = true;
      break;
    }
    why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (!open_) {
    if (error) *error = "no audio device (" + why + ")";
    return false;
  }
  Mix_Init(MIX_INIT_OGG);
  Mix_QuerySpec(&rate_, &format_, &channelsOut_);
  channels_ = Mix_AllocateChannels(kFirstChannels);
  ApplyVolume();
  return true;
}

Mix_Chunk* Audio::Chunk(const std::string& name) {
  auto it = clips_.find(name);
  if (it != clips_.end()) return it->second.chunk;
  Clip& clip = clips_[name];
  const ClipSpec* recipe = catalogue_.Find(name);
  if (!recipe) {
    std::fprintf(stderr, "escape-room: no clip '%s' in the sound catalogue\n", name.c_str());
    return nullptr;
  }
  if (!recipe->file.empty()) {
    std::string path = contentDir_ + "/" + recipe->file;
    clip.chunk = Mix_LoadWAV(path.c_str());
    if (!clip.chunk) std::fprintf(stderr, "escape-room: cannot load %s: %s\n", path.c_str(), Mix_GetError());
    return clip.chunk;
  }
  // Synthesised as 16-bit mono at the device's rate, then converted to the device's format.
  std::vector<float> samples = Synthesize(*recipe, rate_);
  std::vector<std::int16_t> mono(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    mono[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, rate_, format_, static_cast<Uint8>(channelsOut_), rate_) < 0) {
    std::fprintf(stderr, "escape-room: cannot convert clip '%s': %s\n", name.c_str(), SDL_GetError());
    return nullptr;
  }
  const auto bytes = static_cast<int>(mono.size() * sizeof(std::int16_t));
  cvt.len = bytes;
  clip.pcm.assign(static_cast<std::size_t>(bytes) * static_cast<std::size_t>(std::max(cvt.len_mult, 1)), 0);
  std::memcpy(clip.pcm.data(), mono.data(), static_cast<std::size_t>(bytes));
  cvt.buf = clip.pcm.data();
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return nullptr;
  const auto outLen = static_cast<Uint32>(cvt.needed ? cvt.len_cvt : bytes);
  clip.chunk = Mix_QuickLoad_RAW(clip.pcm.data(), outLen);
  return clip.chunk;
}

int Audio::Play(const std::string& name) {
  if (!open_) return -1;
  Mix_Chunk* chunk = Chunk(name);
  if (!chunk) return -1;
  int ch = Mix_PlayChannel(-1, chunk, 0);
  if (ch < 0) {
    // Every channel busy: add some rather than drop the clip.
    channels_ = Mix_AllocateChannels(channels_ + kMoreChannels);
    ch = Mix_PlayChannel(-1, chunk, 0);
  }
  return ch;
}

void Audio::ApplyVolume() {
  if (open_) Mix_MasterVolume(muted_ ? 0 : static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
}

void Audio::SetVolume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
  ApplyVolume();
}

void Audio::SetMuted(bool m) {
  muted_ = m;
  ApplyVolume();
}

DesktopPrefs DesktopPrefs::Load(const std::string& path) {
  DesktopPrefs p;
  std::ifstream in(path);
  if (!in) return p;
  p.loaded = true;
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string k = line.substr(0, eq), v = line.substr(eq + 1);
    try {
      if (k == "volume") p.volume = std::clamp(std::stof(v), 0.0f, 1.0f);
      else if (k == "muted") p.muted = v == "1" || v == "true";
    } catch (const std::exception&) {
      // A damaged line keeps its default.
    }
  }
  return p;
}

std::string DesktopPrefs::Save(const std::string& path) const {
  std::ostringstream text;
  text << "volume=" << volume << "\nmuted=" << (muted ? 1 : 0) << "\n";
  engine::AtomicWrite how;
  how.makeFolders = true;
  how.mode = 0644;
  std::string error = engine::WriteFileAtomically(path, text.str(), how);
  return error.empty() ? "" : path + ": " + error;
}

std::string DesktopPrefs::PathBeside(const std::string& prefsPath) {
  if (prefsPath.empty()) return "";
  std::filesystem::path p(prefsPath);
  return (p.parent_path() / (p.stem().string() + "-desktop.txt")).string();
}

}  // namespace sdl
