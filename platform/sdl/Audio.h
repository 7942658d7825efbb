#pragma once
// Sound through SDL2_mixer: every clip played once on a channel of its own,
// over whatever already plays. Channels are added when all are busy, so a
// clip is never dropped for want of one. Natively SDL2_mixer is loaded as the
// device opens, not with the program.

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>  // its types; its functions come through Mixer

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/SoundCatalogue.h"
#include "platform/sdl/Synth.h"

namespace sdl {

struct Mixer;

class Audio {
 public:
  explicit Audio(std::string contentDir);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Reads content/sounds/sounds.yaml and opens the audio device. False, with
  // a message, when no sound can be played (the game goes on silent).
  bool Open(std::string* error);
  bool isOpen() const { return open_; }
  // Open comes later: until it has been called, a clip asked for waits
  // (at most kMostWaiting of them) and plays once the device is open.
  void OpenLater() { waiting_ = true; }
  bool waiting() const { return waiting_; }
  static constexpr std::size_t kMostWaiting = 32;

  // Plays a clip of the catalogue once; the channel, or -1 when it cannot
  // (or when it waits for Open).
  int Play(const std::string& name);

  void SetVolume(float volume);  // 0..1
  float volume() const { return volume_; }
  void SetMuted(bool muted);
  bool muted() const { return muted_; }

  std::int32_t channels() const { return channels_; }
  const engine::SoundCatalogue& catalogue() const { return catalogue_; }

 private:
  struct Clip {
    Mix_Chunk* chunk = nullptr;
    std::vector<std::uint8_t> pcm;  // a synthesised clip's samples, owned here
  };
  bool OpenDevice(std::string* error);
  Mix_Chunk* Chunk(const std::string& name);
  void ApplyVolume();

  std::string contentDir_;
  engine::SoundCatalogue catalogue_;
  std::map<std::string, Clip> clips_;
  const Mixer* mix_ = nullptr;
  std::vector<std::string> waitingClips_;
  bool waiting_ = false;
  bool open_ = false;
  int rate_ = 0, channelsOut_ = 0;
  std::uint16_t format_ = 0;
  std::int32_t channels_ = 0;
  float volume_ = 0.8f;
  bool muted_ = false;
};

// The desktop's own remembered settings (volume, mute, text size), in a
// small file next to the game's store: the store's `key=value` lines under a
// header line of their own, replaced atomically. Anything else found there
// (not a regular file, too large, no header) is someone else's: it is
// neither read nor replaced, and the settings live for the session only.
struct DesktopPrefs {
  float volume = 0.8f;
  bool muted = false;
  std::optional<float> textScale;  // one of engine::kTextScales; none: not kept
  bool loaded = false;  // the file existed and was read
  std::string problem;  // why a file that is there was left alone; empty when it was not

  static DesktopPrefs Load(const std::string& path);
  // Returns an error message, empty on success.
  std::string Save(const std::string& path) const;
  // "DIR/prefs-desktop.txt" for a store at "DIR/prefs.txt"; empty for a store kept in memory.
  static std::string PathBeside(const std::string& prefsPath);
};

}  // namespace sdl
