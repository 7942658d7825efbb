// Any bytes as a saved-progress file: the reader never crashes, and what it
// keeps is written back and read again unchanged, with nothing reported wrong.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/prefs/FilePrefsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using engine::FilePrefsStore;
  FilePrefsStore::Parsed first = FilePrefsStore::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& [key, value] : first.values)
    if (!FilePrefsStore::ValidKey(key)) std::abort();
  FilePrefsStore::Parsed again = FilePrefsStore::Parse(FilePrefsStore::Format(first.values));
  if (!again.problems.empty() || again.values != first.values) std::abort();
  return 0;
}
