/*
 * Reads the sound catalogue into clip recipes and turns a recipe's layers into mono samples. Load
 * and Parse both end in FromTree, which throws at the first fault with file and line, so no
 * half-read catalogue gets out. Synthesize adds the repeats of each layer into one shared buffer
 * through Render, and sets the level only once all of them are in.
 */
#include "platform/sdl/Synth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/Numbers.h"
#include "platform/core/ParsedFiles.h"

namespace sdl {

namespace {

constexpr float kPi = 3.14159265358979f;

using engine::Value;

[[noreturn]] void Fail(const std::string& file, const Value& at, const std::string& what) {
  throw std::runtime_error(file + ":" + std::to_string(at.line) + ": error: " + what);
}

float Number(const std::string& file, const Value& n, const std::string& key, float lo, float hi) {
  const std::optional<float> parsed = n.IsScalar() ? Numbers::ParseFloat(n.text) : std::nullopt;
  if (!parsed) Fail(file, n, key + " must be a number");
  const float v = *parsed;
  // Written as a negated test so that a NaN, which fails both comparisons, is refused too.
  if (!(v >= lo && v <= hi))
    Fail(file, n, key + " must be between " + std::to_string(lo) + " and " + std::to_string(hi));
  return v;
}

Wave ParseWave(const std::string& file, const Value& n) {
  std::string w = n.IsScalar() ? std::string(n.text) : "";
  if (w == "sine") return Wave::Sine;
  if (w == "square") return Wave::Square;
  if (w == "saw") return Wave::Saw;
  if (w == "triangle") return Wave::Triangle;
  if (w == "noise") return Wave::Noise;
  Fail(file, n, "unknown wave '" + w + "' (sine, square, saw, triangle or noise)");
}

// Keys may come in any order, and those left out keep the defaults of Layer. The repeat count is
// read as a float and then cut to a whole number, so 2.9 plays twice.
Layer ParseLayer(const std::string& file, const Value& n) {
  if (!n.IsMap()) Fail(file, n, "a layer must be a mapping");
  Layer l;
  for (std::size_t i = 0; i < n.keys.size(); ++i) {
    const Value &name = n.keys[i], &v = n.items[i];
    if (!name.IsScalar()) Fail(file, name, "a layer key must be a plain name");
    const std::string k(name.text);
    if (k == "wave") l.wave = ParseWave(file, v);
    else if (k == "freq") l.freq = Number(file, v, k, 1, 20000);
    else if (k == "to") l.to = Number(file, v, k, 1, 20000);
    else if (k == "start") l.start = Number(file, v, k, 0, 10);
    else if (k == "attack") l.attack = Number(file, v, k, 0, 10);
    else if (k == "hold") l.hold = Number(file, v, k, 0, 10);
    else if (k == "release") l.release = Number(file, v, k, 0, 10);
    else if (k == "gain") l.gain = Number(file, v, k, 0, 1);
    else if (k == "lowpass") l.lowpass = Number(file, v, k, 1, 20000);
    else if (k == "highpass") l.highpass = Number(file, v, k, 1, 20000);
    else if (k == "tremolo") l.tremolo = Number(file, v, k, 0, 100);
    else if (k == "depth") l.depth = Number(file, v, k, 0, 1);
    else if (k == "repeat") l.repeat = static_cast<std::int32_t>(Number(file, v, k, 1, 64));
    else if (k == "every") l.every = Number(file, v, k, 0, 10);
    else Fail(file, name, "unknown layer key '" + k + "'");
  }
  if (l.Length() <= 0) Fail(file, n, "a layer needs a length (attack, hold or release)");
  return l;
}

// Deterministic white noise, so a clip sounds (and tests) the same every time.
struct Noise {
  std::uint32_t state;
  // Zero is swapped out because shifts and XORs would keep it at zero for ever.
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
  // The cast gives bytes above 127 the same value whether char is signed or not, so a name has one
  // seed on all platforms.
  for (char c : s) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return h ^ static_cast<std::uint32_t>(layer * 0x85ebca6bu);
}

// The level at t seconds into one repeat; each finished stage is taken off t. With attack 0.1,
// hold 0.2 and release 0.5, t = 0.55 leaves 0.25 of release: exp(-3.45) * 0.5, about 0.016.
float Envelope(const Layer& l, float t) {
  if (t < 0) return 0;
  if (t < l.attack) return t / l.attack;
  t -= l.attack;
  if (t < l.hold) return 1;
  t -= l.hold;
  // A release of 0 returns here, so the divisions below never see it.
  if (t >= l.release) return 0;
  // -60 dB at the end of the release, then a short linear tail to silence.
  float e = std::exp(-6.9f * t / l.release);
  return e * (1.0f - t / l.release);
}

// Phase and filter state are locals, so each repeat starts afresh; only the noise carries on from
// the one before.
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
  // Grows but never shrinks, since an earlier layer may reach further.
  if (out.size() < first + count) out.resize(first + count, 0.0f);
  for (std::size_t i = 0; i < count; ++i) {
    float t = static_cast<float>(i) * dt;
    // The sweep moves by equal ratios: from 200 to 800 it is at 400 halfway.
    float f = f0 == f1 ? f0 : f0 * std::pow(f1 / f0, std::min(t / len, 1.0f));
    // Summing small steps keeps the wave continuous while the frequency moves. The wrap to 0..1 is
    // what the square, saw and triangle formulas expect.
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
      // Needs the previous input, so hpIn may only be updated afterwards. A steady input fades
      // out, as just its changes are added.
      hpOut = hpA * (hpOut + s - hpIn);
      hpIn = s;
      s = hpOut;
    }
    float amp = Envelope(l, t) * l.gain;
    // The factor starts at 1 and dips to 1 - depth: with depth 0.5 it swings between 1 and 0.5.
    if (l.tremolo > 0) amp *= 1.0f - l.depth * 0.5f * (1.0f - std::cos(2 * kPi * l.tremolo * t));
    out[first + i] += s * amp;
  }
}

}  // namespace

// The last repeat begins repeat - 1 steps after the start: start 0.1, repeat 3, every 0.2 and a
// layer of 0.3 end at 0.8. Without layers the result is 0.
float ClipSpec::Length() const {
  float end = 0;
  for (const Layer& l : layers)
    end = std::max(end, l.start + static_cast<float>(l.repeat - 1) * l.every + l.Length());
  return end;
}

Catalogue Catalogue::Load(const std::string& path) {
  // The same parse the scene loader reads the clip names from.
  engine::ParsedTree tree = engine::ParsedFiles::Instance().Get(path);
  // Only this exact error text is caught here; other parse errors go on to FromTree and keep their
  // own line.
  if (tree.error == "cannot read") throw std::runtime_error(path + ":1: error: cannot read the sound catalogue");
  return FromTree(tree, path);
}

Catalogue Catalogue::Parse(const std::string& yaml, const std::string& file) {
  return FromTree(engine::ParseYamlText(yaml), file);
}

Catalogue Catalogue::FromTree(const engine::ParsedTree& tree, const std::string& file) {
  if (!tree.root) throw std::runtime_error(file + ":" + std::to_string(tree.errorLine) + ": error: " + tree.error);
  const Value& root = *tree.root;
  const Value* sounds = root.IsMap() ? root.Find("sounds") : nullptr;
  if (!sounds || !sounds->IsMap())
    throw std::runtime_error(file + ":1: error: the catalogue needs a mapping 'sounds:' of clip names");
  Catalogue cat;
  for (std::size_t i = 0; i < sounds->keys.size(); ++i) {
    const Value &clipName = sounds->keys[i], &d = sounds->items[i];
    if (!clipName.IsScalar()) Fail(file, clipName, "a clip name must be a plain name");
    ClipSpec c;
    c.name = clipName.text;
    c.line = clipName.line;
    if (!d.IsMap()) Fail(file, d, "clip " + c.name + " must be a mapping (file: or layers:)");
    for (std::size_t j = 0; j < d.keys.size(); ++j) {
      const Value &keyNode = d.keys[j], &value = d.items[j];
      if (!keyNode.IsScalar()) Fail(file, keyNode, "clip " + c.name + ": a key must be a plain name");
      const std::string key(keyNode.text);
      // A value that is not plain text becomes empty, and so counts as no file given.
      if (key == "file") c.file = value.IsScalar() ? std::string(value.text) : "";
      else if (key == "gain") c.gain = Number(file, value, key, 0, 4);
      else if (key == "layers") {
        if (!value.IsList() || value.size() == 0)
          Fail(file, value, "clip " + c.name + ": layers must be a non-empty list");
        for (auto& layer : value.items) c.layers.push_back(ParseLayer(file, layer));
      } else if (key != "about") {
        Fail(file, keyNode, "clip " + c.name + ": unknown key '" + key + "'");
      }
    }
    // Equal means both are given or neither is; just one of the two is accepted.
    if (c.file.empty() == c.layers.empty())
      Fail(file, d, "clip " + c.name + " needs either file: or layers:");
    if (cat.clips_.count(c.name)) Fail(file, clipName, "clip " + c.name + " is named twice");
    cat.clips_.emplace(c.name, std::move(c));
  }
  return cat;
}

const ClipSpec* Catalogue::Find(const std::string& name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : &it->second;
}

std::vector<float> Synthesize(const ClipSpec& recipe, int rate) {
  std::vector<float> out;
  for (std::size_t i = 0; i < recipe.layers.size(); ++i) {
    const Layer& l = recipe.layers[i];
    // Made once per layer, outside the repeat loop, so that later repeats draw further noise
    // rather than the same stretch again.
    Noise noise(Seed(recipe.name, i));
    for (std::int32_t r = 0; r < l.repeat; ++r)
      Render(l, l.start + static_cast<float>(r) * l.every, noise, rate, out);
  }
  // The peak is taken after the gain, so a gain that pushes the mix too high is caught as well; a
  // peak of 1.9 halves every sample.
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
