#include "platform/files/PathCheck.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

// Why `path` is not of the type `want` (S_IFREG or S_IFDIR); empty when it is.
std::string WhyNot(const std::string& path, mode_t want) {
  if (path.empty()) return "is an empty path";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    switch (errno) {
      case ENOENT: return "does not exist";
      case ENOTDIR: return "does not exist (a part of its path is not a folder)";
      // A loop is there, just not usable: saying "does not exist" would send a person looking for nothing.
      case ELOOP: return "is a loop of symbolic links";
      case ENAMETOOLONG: return "is too long a path";
      default: return std::string("cannot be reached: ") + std::strerror(errno);
    }
  }
  const mode_t type = st.st_mode & S_IFMT;
  if (type == want) return "";
  switch (type) {
    case S_IFDIR: return "is a folder";
    case S_IFREG: return "is a file, not a folder";
    case S_IFIFO: return "is a FIFO, not a file";
    case S_IFCHR:
    case S_IFBLK: return "is a device, not a file";
    case S_IFSOCK: return "is a socket, not a file";
    default: return "is not a regular file";
  }
}

}  // namespace

std::string WhyNotAFile(const std::string& path) { return WhyNot(path, S_IFREG); }

std::string WhyNotAFolder(const std::string& path) {
  std::string why = WhyNot(path, S_IFDIR);
  // Anything but a folder is "not a folder" here, whatever else it is.
  if (why.size() > 10 && why.compare(why.size() - 10, 10, ", not a file") == 0)
    why = why.substr(0, why.size() - 10) + ", not a folder";
  return why;
}

std::string CheckContentFolder(const std::string& path) {
  std::string why = WhyNotAFolder(path);
  return why.empty() ? "" : "the content folder " + path + " " + why;
}

}  // namespace engine
