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

  // One stat for both: every content file's version is asked for on every load.
  std::optional<Version> VersionOf(const std::string& path) const override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const long long ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return Version{ns, static_cast<long long>(st.st_size)};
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
    // In place, as much as the file held when opened: one read for a file
    // of any usual size. One that says it is empty (as generated files may)
    // is read to its end in steps.
    const std::size_t size = std::min(limit, static_cast<std::size_t>(st.st_size));
    std::string text;
    std::size_t got = 0;
    while (got < limit) {
      if (got == text.size()) {
        if (size > 0 && got >= size) break;
        text.resize(size > 0 ? size : std::min(limit, got + (std::size_t{1} << 16)));
      }
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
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
