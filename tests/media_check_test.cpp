// An image or sound file is judged by its header, headless as in the window:
// the formats the front end decodes pass, anything else says what it is.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/MediaCheck.h"

namespace {

std::string Bytes(const char* s, std::size_t n) { return std::string(s, n); }
#define BYTES(literal) Bytes(literal, sizeof(literal) - 1)

// A 1x1 RGBA PNG's signature and header, and a copy with one byte changed.
const std::string kPng = BYTES("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89");
std::string Changed(std::string s, std::size_t at, char to) {
  s[at] = to;
  return s;
}
// 8 kHz mono 16-bit PCM, no samples; the same after a metadata chunk.
const std::string kWav =
    BYTES("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\0\0\0\0");
const std::string kWavAfterList = BYTES("RIFF\x30\0\0\0WAVELIST\x03\0\0\0abc\0") + kWav.substr(12);
// The first page of an OGG stream and its Vorbis identification header.
const std::string kOggPage = BYTES("OggS\0\x02\0\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0\x01\x1e");
const std::string kVorbis = BYTES("\x01vorbis\0\0\0\0\x02\x44\xac\0\0\0\0\0\0\0\xee\x02\0\0\0\0\0\0\xb8\x01");

TEST(MediaCheck, ImagesByTheirHeader) {
  const std::pair<std::string, std::string> cases[] = {
      {kPng, ""},
      {BYTES("\xff\xd8\xff\xe0\0\x10JFIF"), ""},
      {"", "is empty, not an image"},
      {"hello, not an image\n", "is not a PNG or JPEG image"},
      {kPng.substr(0, 20), "is a damaged PNG image (no image header after the signature)"},
      {Changed(kPng, 19, '\x02'), "is a damaged PNG image (its header fails its checksum)"},
      {kWav, "is not a PNG or JPEG image"},
  };
  for (const auto& [head, problem] : cases) EXPECT_EQ(engine::CheckImageHeader(head), problem) << head.size();
}

TEST(MediaCheck, SoundsByTheirHeader) {
  const std::pair<std::string, std::string> cases[] = {
      {kWav, ""},
      {kWavAfterList, ""},
      {kOggPage + kVorbis, ""},
      {"", "is empty, not a sound"},
      {kPng, "is not a WAV or OGG Vorbis sound"},
      {kWav.substr(0, 30), "is a damaged WAV sound (its format chunk is cut short)"},
      {kWav.substr(0, 12) + kWav.substr(36), "is a damaged WAV sound (its samples come before their format)"},
      {Changed(kWav, 20, '\x55'), "is a WAV sound in an encoding the game cannot play (format 85)"},
      {Changed(kWav, 22, '\0'), "is a damaged WAV sound (its format chunk is not valid)"},
      {kOggPage + BYTES("OpusHead\x01\x02\0\0\x80\xbb\0\0\0\0\0"), "is an OGG file but not a Vorbis sound"},
  };
  for (const auto& [head, problem] : cases) EXPECT_EQ(engine::CheckSoundHeader(head), problem) << head.size();
}

}  // namespace
