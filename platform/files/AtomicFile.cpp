#include "platform/files/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace engine {

namespace {

constexpr std::string_view kTempSuffix = ".tmp-";
constexpr std::size_t kTempRandom = 6;  // mkostemp's XXXXXX

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Where hard links are not supported (emscripten's file systems say EMLINK,
// FAT says EPERM): the name is claimed by an exclusive create, which fails
// when something is there, and the claim is then renamed over. A reader
// may see the empty claim for that moment; nothing is ever replaced.
bool ClaimNoReplace(const std::string& from, const std::string& to) {
  int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  int err = errno;
  ::unlink(to.c_str());
  errno = err;
  return false;
}

// Puts `from` at `to` unless something is there already; false with errno.
bool LinkNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
#ifdef __EMSCRIPTEN__
  return ClaimNoReplace(from, to);
#else
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS) return false;
    return ClaimNoReplace(from, to);
  }
  ::unlink(from.c_str());
  return true;
#endif
}

bool IsTempName(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + kTempSuffix.size() + kTempRandom) return false;
  if (name.substr(0, base.size()) != base || name.substr(base.size(), kTempSuffix.size()) != kTempSuffix) return false;
  for (char c : name.substr(base.size() + kTempSuffix.size()))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace

std::string OsError(int err) { return std::generic_category().message(err); }

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int MakeFolders(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  std::string parent = FolderOf(folder);
  if (parent != folder) {
    if (int err = MakeFolders(parent)) return err;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

std::string CheckFileTarget(const std::string& path) {
  if (path.empty()) return "is an empty name";
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "";  // nothing there yet (or not reachable: the write says why)
  bool link = S_ISLNK(st.st_mode);
  if (link && ::stat(path.c_str(), &st) != 0) return "is a link to nothing (" + OsError(errno) + ")";
  if (S_ISREG(st.st_mode)) return "";
  const char* what = S_ISDIR(st.st_mode) ? "a folder"
                     : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                     : S_ISFIFO(st.st_mode) ? "a pipe"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "not a regular file";
  return std::string(link ? "is a link to " : "is ") + what + ", not a file";
}

namespace {

// Creates and locks a temporary file for `path`; -1 with errno. A sweep
// may take a file between its creation and its lock: that one is given up.
int LockedTemporary(const std::string& path, std::string& temp) {
  for (int tries = 0; tries < 100; ++tries) {
    temp = path + std::string(kTempSuffix) + "XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Blocks only while a sweep holds it, which is for one unlink.
    struct stat st{};
    int locked;
    do locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    int err = errno;
    ::close(fd);
    if (locked != 0) {
      ::unlink(temp.c_str());
      errno = err;
      return -1;
    }
  }
  errno = EAGAIN;
  return -1;
}

}  // namespace

std::string WriteFileAtomically(const std::string& path, std::string_view data, const AtomicWrite& how) {
  const std::string folder = FolderOf(path);
  auto fail = [&](const std::string& step, int err) { return step + ": " + OsError(err); };

  std::string temp;
  int fd = LockedTemporary(path, temp);
  // The folder is looked at only when it is missing, which keeps a stat out of every write.
  if (fd < 0 && errno == ENOENT && how.makeFolders) {
    if (int err = MakeFolders(folder)) return fail("creating the folder " + folder, err);
    fd = LockedTemporary(path, temp);
  }
  if (fd < 0) return fail("creating a temporary file in " + folder, errno);
  // The lock stays until the file is in place: a temporary file that is
  // locked belongs to a write still under way, in this process or another.
  auto abandon = [&](const std::string& step) {
    int err = errno;
    ::unlink(temp.c_str());
    if (fd >= 0) ::close(fd);
    return fail(step, err);
  };
  struct stat old{};
  if (!how.ownerAndModeOf.empty() && ::stat(how.ownerAndModeOf.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (::fchmod(fd, old.st_mode & 07777) != 0) return abandon("setting the mode of " + temp);
    // Only root may give a file away; anyone else's file stays theirs anyway.
    if (::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0)
      return abandon("setting the owner of " + temp);
  } else if (how.mode != 0600 && ::fchmod(fd, how.mode) != 0) {
    return abandon("setting the mode of " + temp);
  }
  if (!WriteAll(fd, data)) return abandon("writing " + temp);
  if (::fsync(fd) != 0) return abandon("syncing " + temp);
  if (how.replace) {
    if (::rename(temp.c_str(), path.c_str()) != 0) return abandon("renaming " + temp + " over the file");
  } else if (!LinkNoReplace(temp, path)) {
    return abandon("putting the file in place");
  }
  // In place and synced: closing can lose nothing now, and unlocks.
  ::close(fd);
  fd = -1;

  // Without this the rename itself may not survive a crash.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail("opening the folder " + folder + " to sync it", errno);
  int synced = ::fsync(dir);
  int err = errno;
  ::close(dir);
  if (synced != 0) return fail("syncing the folder " + folder, err);
  return "";
}

int RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (dirent* e = ::readdir(dir)) {
    if (!IsTempName(e->d_name, base)) continue;
    // Only files (a folder or a link of that name is not ours), and only
    // those no live write holds.
    int fd = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st{}, now{};
    bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Its writer may have put it in place and let go since it was opened:
    // then the name is gone, or names another write's file.
    stale = stale && ::fstatat(::dirfd(dir), e->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
            now.st_dev == st.st_dev;
    if (stale && ::unlinkat(::dirfd(dir), e->d_name, 0) == 0) ++removed;
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

}  // namespace engine
