#pragma once
// Whether a file a scene names as an image or a sound can be one: there, a
// regular file, and starting with the header of a format the front end
// decodes (PNG or JPEG; WAV or OGG Vorbis). Only the header is read, so a
// headless run checks as much as the window without a decoder.

#include "platform/core/Internal.h"

#include <string>
#include <string_view>

namespace engine {

// Empty when the file passes; else what is wrong with it, to follow its
// name in a message ("does not exist", "is not a PNG or JPEG image", ...).
// Read through the content source; a result is kept until the file changes.
std::string CheckImageFile(const std::string& path);
std::string CheckSoundFile(const std::string& path);

// The same checks of a file's first bytes.
std::string CheckImageHeader(std::string_view head);
std::string CheckSoundHeader(std::string_view head);

}  // namespace engine
