/*
 * Recognises an image or sound by its signature and then tests the header fields that follow,
 * decoding no pixels or samples. The file checks go through CheckFile, which asks the content
 * source about the path, looks for a remembered answer, and otherwise reads the start of the file
 * and hands it to the header check. The header checks pass PNG, WAV and OGG data on to a function
 * per format, which relies on the signature having matched. Remembered answers are the only state
 * that changes between calls, and a mutex guards them.
 */
#include "platform/core/MediaCheck.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/core/Content.h"

namespace engine {

namespace {

// Reads four bytes without a bounds check, so callers test the size first. The cast through
// unsigned char keeps bytes above 0x7F from being sign-extended where char is signed.
std::uint32_t Big32(std::string_view s, std::size_t at) {
  auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}
std::uint32_t Little32(std::string_view s, std::size_t at) {
  auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
  return b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0);
}
std::uint32_t Little16(std::string_view s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8;
}

std::uint32_t Crc32(std::string_view s) {
  // The table is built once, on the first call; C++ makes that initialisation safe between
  // threads.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : s) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string CheckPng(std::string_view h) {
  // The signature, then the IHDR chunk: 13 bytes of header and their CRC.
  if (h.size() < 33 || Big32(h, 8) != 13 || h.substr(12, 4) != "IHDR")
    return "is a damaged PNG image (no image header after the signature)";
  // The checksum covers the chunk's type and its data, 4 + 13 = 17 bytes from offset 12, but not
  // its length; the stored value follows at 12 + 17 = 29.
  if (Crc32(h.substr(12, 17)) != Big32(h, 29)) return "is a damaged PNG image (its header fails its checksum)";
  const std::uint32_t w = Big32(h, 16), ht = Big32(h, 20);
  if (w == 0 || ht == 0 || w > 0x7FFFFFFF || ht > 0x7FFFFFFF) return "is a damaged PNG image (its size is not valid)";
  const unsigned depth = static_cast<unsigned char>(h[24]), type = static_cast<unsigned char>(h[25]);
  bool ok = false;
  // The bit depths allowed depend on the colour type: 16 bits pass for type 0 but not for type 3.
  // An unlisted type leaves ok false.
  switch (type) {
    case 0: ok = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
    case 3: ok = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
    case 2:
    case 4:
    case 6: ok = depth == 8 || depth == 16; break;
    default: break;
  }
  if (!ok || h[26] != 0 || h[27] != 0 || static_cast<unsigned char>(h[28]) > 1)
    return "is a damaged PNG image (its header is not valid)";
  return "";
}

std::string CheckWav(std::string_view h) {
  // Chunks after "RIFF size WAVE"; the format chunk comes before the samples.
  std::size_t at = 12;
  while (at + 8 <= h.size()) {
    const std::string_view id = h.substr(at, 4);
    const std::uint32_t size = Little32(h, at + 4);
    if (id == "fmt ") {
      // The second test keeps the reads below inside h: the last of them ends at offset at + 22.
      if (size < 16 || at + 8 + 16 > h.size()) return "is a damaged WAV sound (its format chunk is cut short)";
      const std::uint32_t format = Little16(h, at + 8), channels = Little16(h, at + 10);
      const std::uint32_t rate = Little32(h, at + 12), block = Little16(h, at + 20);
      // PCM, MS ADPCM, float, A-law, mu-law, IMA ADPCM, extensible.
      static constexpr std::uint32_t kFormats[] = {1, 2, 3, 6, 7, 0x11, 0xFFFE};
      bool known = false;
      for (auto f : kFormats) known = known || f == format;
      if (!known) return "is a WAV sound in an encoding the game cannot play (format " + std::to_string(format) + ")";
      if (channels == 0 || channels > 8 || rate == 0 || rate > 384000 || block == 0)
        return "is a damaged WAV sound (its format chunk is not valid)";
      return "";
    }
    if (id == "data") return "is a damaged WAV sound (its samples come before their format)";
    // Chunks are padded to an even length, and the pad byte is not counted in size: a 5-byte chunk
    // at 12 puts the next one at 12 + 8 + 5 + 1 = 26.
    at += 8 + static_cast<std::size_t>(size) + (size & 1);
  }
  return "is a damaged WAV sound (no format chunk)";
}

std::string CheckOgg(std::string_view h) {
  // The first page holds the identification header of the stream's codec.
  if (h.size() < 27 || h[4] != 0) return "is a damaged OGG file";
  const std::size_t segments = static_cast<unsigned char>(h[26]);
  // The page header is 27 bytes, then one length byte per segment: with one segment the packet
  // starts at 28, and h must hold 44 bytes for the fields read below.
  const std::size_t body = 27 + segments;
  if (h.size() < body + 16) return "is a damaged OGG file";
  const std::string_view packet = h.substr(body);
  if (packet.substr(0, 7) != std::string_view("\x01vorbis", 7)) return "is an OGG file but not a Vorbis sound";
  if (Little32(packet, 7) != 0 || packet[11] == 0 || Little32(packet, 12) == 0)
    return "is a damaged OGG Vorbis sound (its header is not valid)";
  return "";
}

// What a check found of a file as it stood, by path.
struct Checked {
  // An empty problem is stored as well, so a file that passed is not read again while its version
  // stays the same.
  ContentSource::Version version;
  std::string problem;
};

std::string CheckFile(const std::string& path, std::size_t headBytes, std::string (*header)(std::string_view)) {
  static std::mutex mutex;
  // Allocated and never deleted, so the map stays usable while other statics are destroyed at
  // exit.
  static std::map<std::string, Checked>& checked = *new std::map<std::string, Checked>;
  const ContentSource& content = Content();
  if (std::string why = content.WhyNotAFile(path); !why.empty()) return why;
  // Taken before the read: if the file changes in between, the answer is stored under the older
  // version and the next call reads again. Without a version nothing is remembered.
  const std::optional<ContentSource::Version> version = content.VersionOf(path);
  if (version) {
    std::lock_guard lock(mutex);
    if (auto it = checked.find(path); it != checked.end() && it->second.version == *version) return it->second.problem;
  }
  // Read with the mutex released, so a slow read does not hold up checks of other files; two
  // threads may then both read the same one.
  const std::optional<std::string> head = content.ReadStart(path, headBytes);
  if (!head) return "cannot be read";
  std::string problem = header(*head);
  if (version) {
    std::lock_guard lock(mutex);
    checked[path] = {*version, problem};
  }
  return problem;
}

}  // namespace

std::string CheckImageHeader(std::string_view h) {
  if (h.empty()) return "is empty, not an image";
  if (h.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return CheckPng(h);
  // Only the start marker and the first byte of the next marker are compared; nothing further in a
  // JPEG is examined.
  if (h.size() >= 4 && h.substr(0, 3) == "\xFF\xD8\xFF") return "";
  return "is not a PNG or JPEG image";
}

std::string CheckSoundHeader(std::string_view h) {
  if (h.empty()) return "is empty, not a sound";
  // The size test must come first, since substr(8, 4) throws when h is shorter than 8 bytes.
  if (h.size() >= 12 && h.substr(0, 4) == "RIFF" && h.substr(8, 4) == "WAVE") return CheckWav(h);
  if (h.substr(0, 4) == "OggS") return CheckOgg(h);
  return "is not a WAV or OGG Vorbis sound";
}

// 64 bytes are enough for the 33 that CheckPng needs.
std::string CheckImageFile(const std::string& path) { return CheckFile(path, 64, &CheckImageHeader); }

// Metadata chunks may come before a WAV's format chunk.
std::string CheckSoundFile(const std::string& path) { return CheckFile(path, 1 << 16, &CheckSoundHeader); }

}  // namespace engine
