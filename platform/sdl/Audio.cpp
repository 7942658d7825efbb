#include "platform/sdl/Audio.h"

#include "platform/Numbers.h"
#include "platform/core/DrawList.h"
#include "platform/files/AtomicFile.h"
#include "platform/prefs/FilePrefsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <stdexcept>

namespace sdl {

namespace {

constexpr std::int32_t kFirstChannels = 32;
constexpr std::int32_t kMoreChannels = 16;

// The sound settings file's first line: a file without it is not ours.
constexpr std::string_view kHeader = "# escape-room sound settings";
// The game writes four short lines; anything much larger is not ours.
constexpr std::size_t kMaxSettingsFile = 4096;
constexpr const char* kLeftAlone = "; it is left alone and the sound settings are kept for this session only";

// What earlier builds wrote, with no header.
struct OldSettings {
  float volume = 0;  // a fraction 0..1
  bool muted = false;
};

// What is at the sound settings path: nothing, this game's text, or why it
// is someone else's.
struct Found {
  std::optional<std::string> text;  // set when our file is there
  std::optional<OldSettings> old;   // set when it is in the earlier builds' shape
  std::string leftAlone;            // set when something else is
};

// Earlier builds wrote `volume=FRACTION` and `muted=0|1`, one line each and
// nothing else. Only a file of exactly those two lines, each value one the
// old reader took in full (the whole value a number from 0 to 1; a mute of
// 0, 1, true or false), counts as ours: anything more may be someone's own.
std::optional<OldSettings> ReadOldShape(std::string_view text) {
  OldSettings old;
  bool volume = false, muted = false;
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  while (true) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "volume" && !volume) {
      const std::optional<float> v = Numbers::ParseFloat(value);
      if (!v || !(*v >= 0.0f && *v <= 1.0f)) return std::nullopt;
      old.volume = *v;
      volume = true;
    } else if (key == "muted" && !muted) {
      if (value != "0" && value != "1" && value != "true" && value != "false") return std::nullopt;
      old.muted = value == "1" || value == "true";
      muted = true;
    } else {
      return std::nullopt;
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (!volume || !muted) return std::nullopt;
  return old;
}

bool HasHeader(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // an editor may add one
  std::string_view first = text.substr(0, text.find_first_of("\r\n"));
  return first == kHeader && first.size() < text.size();
}

Found Examine(const std::string& path) {
  Found found;
  if (std::string why = engine::CheckFileTarget(path); !why.empty()) {
    found.leftAlone = path + " " + why;
    return found;
  }
  // Non-blocking: a pipe put there since the check must not hang the game.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) found.leftAlone = path + " cannot be read: " + engine::OsError(errno);
    return found;
  }
  struct stat st{};
  std::string text;
  int err = 0;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular) {
    // Read one byte past the limit, whatever the size says: a file may grow.
    char buf[kMaxSettingsFile + 1];
    while (text.size() <= kMaxSettingsFile) {
      ssize_t n = ::read(fd, buf, sizeof buf - text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) err = errno;
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (!regular)
    found.leftAlone = path + " is not a regular file";
  else if (err != 0)
    found.leftAlone = path + " cannot be read: " + engine::OsError(err);
  else if (text.size() > kMaxSettingsFile)
    found.leftAlone = path + " is larger than a sound settings file (at most " + std::to_string(kMaxSettingsFile) +
                      " bytes)";
  else if (!HasHeader(text) && !(found.old = ReadOldShape(text)))
    found.leftAlone = path + " is not this game's sound settings file (its first line is not '" +
                      std::string(kHeader) + "')";
  else
    found.text = std::move(text);
  return found;
}

}  // namespace

// The SDL2_mixer functions this file calls.
struct Mixer {
  int (*Init)(int);
  void (*Quit)();
  int (*OpenAudio)(int, Uint16, int, int);
  void (*CloseAudio)();
  int (*QuerySpec)(int*, Uint16*, int*);
  int (*AllocateChannels)(int);
  Mix_Chunk* (*LoadWAV)(const char*);
  Mix_Chunk* (*QuickLoad_RAW)(Uint8*, Uint32);
  void (*FreeChunk)(Mix_Chunk*);
  int (*PlayChannel)(int, Mix_Chunk*, int);
  int (*HaltChannel)(int);
  int (*MasterVolume)(int);
};

namespace {

#ifndef __EMSCRIPTEN__
template <typename F>
bool Find(void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(SDL_LoadFunction(library, name));
  return f != nullptr;
}
#endif

// SDL2_mixer and the codec libraries it brings take longer to load than the
// rest of the window: natively they are loaded here, once, when the sound is
// opened. The browser's one program has it linked in. Null, with a message,
// when it cannot be loaded.
const Mixer* LoadMixer(std::string* why) {
#ifdef __EMSCRIPTEN__
  (void)why;
  static const Mixer linked{&Mix_Init,  &Mix_Quit,          &Mix_OpenAudio,   &Mix_CloseAudio,
                            &Mix_QuerySpec, &Mix_AllocateChannels, &Mix_LoadWAV, &Mix_QuickLoad_RAW,
                            &Mix_FreeChunk, &Mix_PlayChannel,  &Mix_HaltChannel, &Mix_MasterVolume};
  return &linked;
#else
  static Mixer loaded;
  static std::string error;
  static const bool ok = [] {
    void* lib = SDL_LoadObject("libSDL2_mixer-2.0.so.0");
    if (!lib) {
      error = SDL_GetError();
      return false;
    }
    Mixer& m = loaded;
    if (Find(lib, "Mix_Init", m.Init) && Find(lib, "Mix_Quit", m.Quit) && Find(lib, "Mix_OpenAudio", m.OpenAudio) &&
        Find(lib, "Mix_CloseAudio", m.CloseAudio) && Find(lib, "Mix_QuerySpec", m.QuerySpec) &&
        Find(lib, "Mix_AllocateChannels", m.AllocateChannels) && Find(lib, "Mix_LoadWAV", m.LoadWAV) &&
        Find(lib, "Mix_QuickLoad_RAW", m.QuickLoad_RAW) && Find(lib, "Mix_FreeChunk", m.FreeChunk) &&
        Find(lib, "Mix_PlayChannel", m.PlayChannel) && Find(lib, "Mix_HaltChannel", m.HaltChannel) &&
        Find(lib, "Mix_MasterVolume", m.MasterVolume))
      return true;
    error = SDL_GetError();
    return false;
  }();
  if (!ok && why) *why = "cannot load SDL2_mixer (" + error + ")";
  return ok ? &loaded : nullptr;
#endif
}

}  // namespace

Audio::Audio(std::string contentDir) : contentDir_(std::move(contentDir)) {}

Audio::~Audio() {
  if (!open_) return;
  mix_->HaltChannel(-1);
  for (auto& [name, c] : clips_)
    if (c.chunk) mix_->FreeChunk(c.chunk);
  mix_->CloseAudio();
  mix_->Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Audio::Open(std::string* error) {
  const bool opened = OpenDevice(error);
  waiting_ = false;
  std::vector<std::string> late;
  late.swap(waitingClips_);
  for (const std::string& name : late) Play(name);
  return opened;
}

bool Audio::OpenDevice(std::string* error) {
  try {
    catalogue_ = engine::SoundCatalogue::Load(contentDir_ + "/sounds/sounds.yaml");
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  std::string why = "no sound driver";
  mix_ = LoadMixer(&why);
  if (!mix_) {
    if (error) *error = why;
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
  for (const std::string& d : drivers) {
    if (!d.empty()) SDL_SetHint(SDL_HINT_AUDIODRIVER, d.c_str());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = SDL_GetError();
      continue;
    }
    if (mix_->OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) {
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
  mix_->Init(MIX_INIT_OGG);
  mix_->QuerySpec(&rate_, &format_, &channelsOut_);
  channels_ = mix_->AllocateChannels(kFirstChannels);
  ApplyVolume();
  return true;
}

Mix_Chunk* Audio::Chunk(const std::string& name) {
  auto it = clips_.find(name);
  if (it != clips_.end()) return it->second.chunk;
  Clip& clip = clips_[name];
  const engine::ClipSpec* recipe = catalogue_.Find(name);
  if (!recipe) {
    std::fprintf(stderr, "escape-room: no clip '%s' in the sound catalogue\n", name.c_str());
    return nullptr;
  }
  if (!recipe->file.empty()) {
    std::string path = contentDir_ + "/" + recipe->file;
    clip.chunk = mix_->LoadWAV(path.c_str());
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
  clip.chunk = mix_->QuickLoad_RAW(clip.pcm.data(), outLen);
  return clip.chunk;
}

int Audio::Play(const std::string& name) {
  if (waiting_) {
    if (waitingClips_.size() < kMostWaiting) waitingClips_.push_back(name);
    return -1;
  }
  if (!open_) return -1;
  Mix_Chunk* chunk = Chunk(name);
  if (!chunk) return -1;
  int ch = mix_->PlayChannel(-1, chunk, 0);
  if (ch < 0) {
    // Every channel busy: add some rather than drop the clip.
    channels_ = mix_->AllocateChannels(channels_ + kMoreChannels);
    ch = mix_->PlayChannel(-1, chunk, 0);
  }
  return ch;
}

void Audio::ApplyVolume() {
  if (open_) mix_->MasterVolume(muted_ ? 0 : static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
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
  Found found = Examine(path);
  if (!found.leftAlone.empty()) {
    p.problem = found.leftAlone + kLeftAlone;
    return p;
  }
  if (!found.text) return p;
  p.loaded = true;
  if (found.old) {
    // Kept as the whole percent the new lines hold; the next save writes them.
    p.volume = static_cast<float>(std::lround(found.old->volume * 100.0f)) / 100.0f;
    p.muted = found.old->muted;
    return p;
  }
  // A line that cannot be read keeps its default.
  const auto values = engine::FilePrefsStore::Parse(*found.text).values;
  if (auto v = values.find("volume"); v != values.end() && v->second >= 0 && v->second <= 100)
    p.volume = static_cast<float>(v->second) / 100.0f;
  if (auto m = values.find("muted"); m != values.end() && (m->second == 0 || m->second == 1)) p.muted = m->second == 1;
  // Kept as a percent: 100, 125 or 150.
  if (auto t = values.find("text_scale"); t != values.end())
    for (float scale : engine::kTextScales)
      if (t->second == std::lround(scale * 100)) p.textScale = scale;
  return p;
}

std::string DesktopPrefs::Save(const std::string& path) const {
  Found found = Examine(path);
  if (!found.leftAlone.empty()) return found.leftAlone + kLeftAlone;
  std::string text(kHeader);
  text += "\nmuted=" + std::to_string(muted ? 1 : 0);
  if (textScale) text += "\ntext_scale=" + std::to_string(std::lround(*textScale * 100));
  text += "\nvolume=" + std::to_string(std::lround(std::clamp(volume, 0.0f, 1.0f) * 100.0f)) + "\n";
  // A link to the file stays a link: the file is what gets replaced.
  std::string target = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  engine::AtomicWrite how;
  how.makeFolders = true;
  how.mode = 0644;
  std::string error = engine::WriteFileAtomically(target, text, how);
  return error.empty() ? "" : path + ": " + error;
}

std::string DesktopPrefs::PathBeside(const std::string& prefsPath) {
  if (prefsPath.empty()) return "";
  std::filesystem::path p(prefsPath);
  return (p.parent_path() / (p.stem().string() + "-desktop.txt")).string();
}

}  // namespace sdl
