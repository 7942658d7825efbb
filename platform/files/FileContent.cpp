// Content read from the files on disk.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "platform/files/ContentSource.h"
#include "platform/files/PathCheck.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

class FileContent : public ContentSource {
 public:
  std::optional<std::string> Read(const std::string& path) const override { return ReadUpTo(path, SIZE_MAX); }

  std::optional<std::string> ReadStart(const std::string& path, std::size_t n) const override {
    return ReadUpTo(path, n);
  }

  std::string WhyNotAFile(const std::string& path) const override { return engine::WhyNotAFile(path); }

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

 private:
  // The type is checked before opening and the open never waits: a FIFO or
  // a device put where a file belongs must not stall the game.
  std::optional<std::string> ReadUpTo(const std::string& path, std::size_t limit) const {
    if (!IsFile(path)) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct Close {
      int fd;
      ~Close() { ::close(fd); }
    } close{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string text;
    char buf[1 << 16];
    while (text.size() < limit) {
      const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - text.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
  }
};

}  // namespace

const ContentSource& FilesOnDisk() {
  // Never destroyed: the preload worker may still read while the process exits.
  static const auto* files = new FileContent;
  return *files;
}

}  // namespace engine
