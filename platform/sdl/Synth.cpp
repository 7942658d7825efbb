#include "platform/sdl/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace sdl {

namespace {

constexpr float kPi = 3.14159265358979f;

using engine::ClipSpec;
using engine::Layer;
using engine::Wave;

// Deterministic white noise, so a clip sounds (and tests) the same every time.
struct Noise {
  std::uint32_t state;
  explicit Noise(std::uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

std::uint32_t Seed(const std::string& s, std::size_t layer) {
  std::uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return h ^ static_cast<std::uint32_t>(layer * 0x85ebca6bu);
}

float Envelope(const Layer& l, float t) {
  if (t < 0) return 0;
  if (t < l.attack) return t / l.attack;
  t -= l.attack;
  if (t < l.hold) return 1;
  t -= l.hold;
  if (t >= l.release) return 0;
  // -60 dB at the end of the release, then a short linear tail to silence.
  float e = std::exp(-6.9f * t / l.release);
  return e * (1.0f - t / l.release);
}

void Render(const Layer& l, float startAt, Noise& noise, int rate, std::vector<float>& out) {
  const auto first = static_cast<std::size_t>(std::lround(startAt * static_cast<float>(rate)));
  const auto count = static_cast<std::size_t>(std::ceil(l.Length() * static_cast<float>(rate)));
  const float dt = 1.0f / static_cast<float>(rate);
  const float f0 = l.freq, f1 = l.to > 0 ? l.to : l.freq;
  const float len = l.Length();
  // One-pole filter coefficients.
  const float lpA = l.lowpass > 0 ? 1.0f - std::exp(-2 * kPi * l.lowpass * dt) : 1.0f;
  const float hpA = l.highpass > 0 ? std::exp(-2 * kPi * l.highpass * dt) : 0.0f;
  float phase = 0, lp = 0, hpIn = 0, hpOut = 0;
  if (out.size() < first + count) out.resize(first + count, 0.0f);
  for (std::size_t i = 0; i < count; ++i) {
    float t = static_cast<float>(i) * dt;
    float f = f0 == f1 ? f0 : f0 * std::pow(f1 / f0, std::min(t / len, 1.0f));
    phase += f * dt;
    phase -= std::floor(phase);
    float s = 0;
    switch (l.wave) {
      case Wave::Sine: s = std::sin(2 * kPi * phase); break;
      case Wave::Square: s = phase < 0.5f ? 1.0f : -1.0f; break;
      case Wave::Saw: s = 2 * phase - 1; break;
      case Wave::Triangle: s = 4 * std::fabs(phase - 0.5f) - 1; break;
      case Wave::Noise: s = noise.Next(); break;
    }
    if (l.lowpass > 0) s = lp += lpA * (s - lp);
    if (l.highpass > 0) {
      hpOut = hpA * (hpOut + s - hpIn);
      hpIn = s;
      s = hpOut;
    }
    float amp = Envelope(l, t) * l.gain;
    if (l.tremolo > 0) amp *= 1.0f - l.depth * 0.5f * (1.0f - std::cos(2 * kPi * l.tremolo * t));
    out[first + i] += s * amp;
  }
}

}  // namespace

std::vector<float> Synthesize(const ClipSpec& recipe, int rate) {
  std::vector<float> out;
  for (std::size_t i = 0; i < recipe.layers.size(); ++i) {
    const Layer& l = recipe.layers[i];
    Noise noise(Seed(recipe.name, i));
    for (std::int32_t r = 0; r < l.repeat; ++r)
      Render(l, l.start + static_cast<float>(r) * l.every, noise, rate, out);
  }
  float peak = 0;
  for (float& s : out) {
    s *= recipe.gain;
    peak = std::max(peak, std::fabs(s));
  }
  // Layers may add up past full scale: scale down rather than clip.
  if (peak > 0.95f)
    for (float& s : out) s *= 0.95f / peak;
  return out;
}

}  // namespace sdl
