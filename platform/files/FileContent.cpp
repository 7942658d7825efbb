// Content read from the files on disk.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/files/ContentSource.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

class FileContent : public ContentSource {
 public:
  std::optional<std::string> Read(const std::string& path) const override {
    if (!IsFile(path)) return std::nullopt;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return std::nullopt;
    std::string text;
    char buf[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, n);
    if (std::ferror(f.get())) return std::nullopt;
    return text;
  }

  bool IsFile(const std::string& path) const override {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
  }

  std::optional<Version> VersionOf(const std::string& path) const override {
    std::error_code ec;
    auto time = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return Version{static_cast<long long>(time.time_since_epoch().count()), static_cast<long long>(size)};
  }

  std::vector<std::string> List(const std::string& folder, const std::string& suffix) const override {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::string p = it->path().string();
      if (p.size() >= suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0 &&
          IsFile(p))
        out.push_back(p);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace

const ContentSource& FilesOnDisk() {
  // Never destroyed: the preload worker may still read while the process exits.
  static const auto* files = new FileContent;
  return *files;
}

}  // namespace engine
