#include "platform/files/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/AtomicFile.h"

namespace engine {

std::shared_ptr<const MappedFile> MappedFile::Open(const std::string& path, std::string& why) {
  // Non-blocking: a FIFO put where the file belongs must not stall the game.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = errno == ENOENT ? "does not exist" : OsError(errno);
    return nullptr;
  }
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    why = stated ? "is not a regular file" : OsError(errno);
    ::close(fd);
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  void* data = nullptr;
  if (size > 0) {
    // Populated in one go: the pack is read through almost whole, and one
    // call costs less than a fault per page.
    int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;
#endif
    data = ::mmap(nullptr, size, PROT_READ, flags, fd, 0);
    if (data == MAP_FAILED) {
      why = OsError(errno);
      ::close(fd);
      return nullptr;
    }
  }
  ::close(fd);
  return std::shared_ptr<const MappedFile>(new MappedFile(data, size));
}

MappedFile::~MappedFile() {
  if (size_ > 0) ::munmap(const_cast<void*>(data_), size_);
}

}  // namespace engine
