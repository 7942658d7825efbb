#pragma once
// Sound clips as data: content/sounds/sounds.yaml names every clip the
// scenes may use and describes it either as a file (WAV/OGG) or as layers
// of tone and noise shaped by an envelope. Read here, once, for everyone:
// the loader checks clip names against it and a front end plays from it.

#include "platform/core/Internal.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

struct ParsedTree;

enum class Wave { Sine, Square, Saw, Triangle, Noise };

// One voice of a synthesised clip.
struct Layer {
  Wave wave = Wave::Sine;
  float freq = 440;      // Hz at the start of the layer
  float to = 0;          // Hz at its end (exponential glide); 0 keeps `freq`
  float start = 0;       // seconds from the start of the clip
  float attack = 0.005f; // linear rise to full level
  float hold = 0;        // full level
  float release = 0.1f;  // exponential fall to -60 dB
  float gain = 0.5f;
  float lowpass = 0;     // Hz, one-pole; 0 is off
  float highpass = 0;    // Hz, one-pole; 0 is off
  float tremolo = 0;     // Hz of an amplitude wobble; 0 is off
  float depth = 0;       // 0..1, how deep the wobble goes
  std::int32_t repeat = 1;  // the layer sounds this many times...
  float every = 0;          // ...this many seconds apart

  float Length() const { return attack + hold + release; }
};

struct ClipSpec {
  std::string name;
  std::string file;  // relative to the content folder; empty for a synthesised clip
  std::vector<Layer> layers;
  float gain = 1;
  int line = 0;

  // Seconds until the last layer has faded out (0 for a file clip).
  float Length() const;
};

class SoundCatalogue {
 public:
  // Reads a catalogue through the content source. Throws std::runtime_error
  // "FILE:LINE: error: WHAT" at the first fault.
  static SoundCatalogue Load(const std::string& path);
  static SoundCatalogue Parse(const std::string& yaml, const std::string& file);

  const ClipSpec* Find(const std::string& name) const;
  const std::map<std::string, ClipSpec>& clips() const { return clips_; }

 private:
  static SoundCatalogue FromTree(const ParsedTree& tree, const std::string& file);
  std::map<std::string, ClipSpec> clips_;
};

}  // namespace engine
