/*
 * Builds a map of clip descriptions from a YAML tree and throws at the first fault. Load takes the
 * tree from the shared parse of a file and Parse makes one from text; both pass it to FromTree,
 * which reads the clips one by one, with ParseLayer for their layers and Number for range checks.
 * The catalogue is returned only when every clip has been accepted, so a caller does not get a
 * partly read one.
 */
#include "platform/core/SoundCatalogue.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Numbers.h"
#include "platform/core/Content.h"
#include "platform/core/ParsedFiles.h"

namespace engine {

namespace {

// Being noreturn lets ParseWave end without a return value and lets Number use its parsed value
// right after the check.
[[noreturn]] void Fail(const std::string& file, const Value& at, const std::string& what) {
  throw std::runtime_error(file + ":" + std::to_string(at.line) + ": error: " + what);
}

float Number(const std::string& file, const Value& n, const std::string& key, float lo, float hi) {
  const std::optional<float> parsed = n.IsScalar() ? Numbers::ParseFloat(n.text) : std::nullopt;
  if (!parsed) Fail(file, n, key + " must be a number");
  const float v = *parsed;
  // The test is negated so that NaN, for which both comparisons are false, is refused too.
  if (!(v >= lo && v <= hi))
    Fail(file, n, key + " must be between " + std::to_string(lo) + " and " + std::to_string(hi));
  return v;
}

Wave ParseWave(const std::string& file, const Value& n) {
  // A list, mapping or null becomes "", which matches no wave and ends in the error below.
  std::string w = n.IsScalar() ? std::string(n.text) : "";
  if (w == "sine") return Wave::Sine;
  if (w == "square") return Wave::Square;
  if (w == "saw") return Wave::Saw;
  if (w == "triangle") return Wave::Triangle;
  if (w == "noise") return Wave::Noise;
  Fail(file, n, "unknown wave '" + w + "' (sine, square, saw, triangle or noise)");
}

Layer ParseLayer(const std::string& file, const Value& n) {
  if (!n.IsMap()) Fail(file, n, "a layer must be a mapping");
  // Keys that are left out keep the defaults of Layer.
  Layer l;
  for (std::size_t i = 0; i < n.keys.size(); ++i) {
    const Value &name = n.keys[i], &v = n.items[i];
    if (!name.IsScalar()) Fail(file, name, "a layer key must be a plain name");
    const std::string k(name.text);
    // The lowest value for `to`, `lowpass` and `highpass` is 1, although their default of 0 means
    // off: they are turned off by leaving the key out, not by writing 0.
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
  // The default attack and release already give 0.105 seconds, so an empty mapping passes. The
  // check fails only when attack and release are both set to 0 and hold is 0 or left out.
  if (l.Length() <= 0) Fail(file, n, "a layer needs a length (attack, hold or release)");
  return l;
}

}  // namespace

float ClipSpec::Length() const {
  float end = 0;
  for (const Layer& l : layers)
    end = std::max(end, l.start + static_cast<float>(l.repeat - 1) * l.every + l.Length());
  return end;
}

SoundCatalogue SoundCatalogue::Load(const std::string& path) {
  // Shared with the scene loader's parse of the same file.
  ParsedTree tree = ParsedFiles::Instance().Get(path);
  if (tree.error == "cannot read") {
    const std::string why = Content().WhyNotAFile(path);
    throw std::runtime_error(path + ": error: the sound catalogue " + (why.empty() ? "cannot be read" : why));
  }
  return FromTree(tree, path);
}

// `file` only names the source in error messages; nothing is read from it.
SoundCatalogue SoundCatalogue::Parse(const std::string& yaml, const std::string& file) {
  return FromTree(ParseYamlText(yaml), file);
}

SoundCatalogue SoundCatalogue::FromTree(const ParsedTree& tree, const std::string& file) {
  if (!tree.root) throw std::runtime_error(file + ":" + std::to_string(tree.errorLine) + ": error: " + tree.error);
  const Value& root = *tree.root;
  // Other keys beside `sounds` at the top level are passed over without an error.
  const Value* sounds = root.IsMap() ? root.Find("sounds") : nullptr;
  if (!sounds || !sounds->IsMap())
    throw std::runtime_error(file + ":1: error: a sound catalogue is a mapping 'sounds:' of clip names");
  SoundCatalogue cat;
  for (std::size_t i = 0; i < sounds->keys.size(); ++i) {
    const Value &clipName = sounds->keys[i], &d = sounds->items[i];
    if (!clipName.IsScalar()) Fail(file, clipName, "a clip name must be a plain name");
    ClipSpec c;
    // The name is copied out of the tree, so the clip does not depend on the arena behind
    // `clipName`.
    c.name = clipName.text;
    c.line = clipName.line;
    if (!d.IsMap()) Fail(file, d, "clip " + c.name + " must be a mapping (file: or layers:)");
    for (std::size_t j = 0; j < d.keys.size(); ++j) {
      const Value &keyNode = d.keys[j], &value = d.items[j];
      if (!keyNode.IsScalar()) Fail(file, keyNode, "clip " + c.name + ": a key must be a plain name");
      const std::string key(keyNode.text);
      // A `file` that is not a scalar becomes empty, and so counts as not given in the check after
      // the loop.
      if (key == "file") c.file = value.IsScalar() ? std::string(value.text) : "";
      else if (key == "gain") c.gain = Number(file, value, key, 0, 4);
      else if (key == "layers") {
        if (!value.IsList() || value.size() == 0)
          Fail(file, value, "clip " + c.name + ": layers must be a non-empty list");
        for (auto& layer : value.items) c.layers.push_back(ParseLayer(file, layer));
      } else if (key != "about") {
        // `about` is accepted and its value ignored.
        Fail(file, keyNode, "clip " + c.name + ": unknown key '" + key + "'");
      }
    }
    // The two are equal when both or neither were given, so exactly one of them passes.
    if (c.file.empty() == c.layers.empty())
      Fail(file, d, "clip " + c.name + " needs either file: or layers:");
    // Checked first because emplace would keep the earlier clip and drop this one without a word.
    if (cat.clips_.count(c.name)) Fail(file, clipName, "clip " + c.name + " is named twice");
    cat.clips_.emplace(c.name, std::move(c));
  }
  return cat;
}

// The pointer leads into this catalogue's own map, so it must not outlive the catalogue.
const ClipSpec* SoundCatalogue::Find(const std::string& name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : &it->second;
}

}  // namespace engine
