#pragma once
// What content is read through: scene files, the sound catalogue and the
// settings, by path. The interface lives with the files layer, below the
// core, so that the files on disk can implement it without naming the core.
// A source must be safe to call from several threads at once: the loader's
// helper threads read through it too.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class ContentSource {
 public:
  virtual ~ContentSource() = default;
  // The whole of a file; nullopt when there is no regular file there or it cannot be read.
  virtual std::optional<std::string> Read(const std::string& path) const = 0;
  // Whether a regular file is there.
  virtual bool IsFile(const std::string& path) const = 0;
  // What changes when the file does, for caches (on disk: its time and size); nullopt when there is no file.
  using Version = std::pair<long long, long long>;
  virtual std::optional<Version> VersionOf(const std::string& path) const = 0;
  // The files directly in a folder whose names end in `suffix`, sorted.
  virtual std::vector<std::string> List(const std::string& folder, const std::string& suffix) const = 0;
  // At most the first `n` bytes of a file, for a look at its header; nullopt as for Read.
  virtual std::optional<std::string> ReadStart(const std::string& path, std::size_t n) const {
    std::optional<std::string> text = Read(path);
    if (text && text->size() > n) text->resize(n);
    return text;
  }
  // Why there is no regular file at `path` ("does not exist", "is a FIFO", ...); empty when there is one.
  virtual std::string WhyNotAFile(const std::string& path) const { return IsFile(path) ? "" : "does not exist"; }
};

// The files on disk.
const ContentSource& FilesOnDisk();

}  // namespace engine
