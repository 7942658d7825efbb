#include "platform/prefs/FilePrefsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <system_error>
#include <utility>

namespace engine {

namespace {

constexpr std::string_view kHeader = "# escape-room saved progress";

std::string OsError(int err) { return std::generic_category().message(err); }

// Quoted for a one-line log message: control bytes would break the line,
// and a long line of garbage says nothing more than its start.
std::string Quote(std::string_view text) {
  constexpr std::size_t kMax = 40;
  std::string out = "'";
  for (std::size_t i = 0; i < text.size() && i < kMax; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  }
  if (text.size() > kMax) out += "...";
  return out + "'";
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Reads the whole file. A missing file gives nullopt and err 0;
// any other failure gives nullopt and the errno.
std::optional<std::string> Slurp(const std::string& path, int& err) {
  err = 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No file, or a parent that is not a folder: nothing saved yet. A
    // flush reports the latter.
    if (errno != ENOENT && errno != ENOTDIR) err = errno;
    return std::nullopt;
  }
  std::string text;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

struct ParseError {
  std::int32_t line = 0;  // 0: the file as a whole
  std::string what;
};

// Parses the file's text. On failure `error` tells the first line that is wrong.
std::optional<std::map<std::string, std::int32_t>> Parse(std::string_view text, ParseError& error) {
  std::map<std::string, std::int32_t> values;
  std::map<std::string, std::int32_t, std::less<>> firstLine;
  // Tolerated because an editor may add them; the file stays readable.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::int32_t number = 0;
  while (!text.empty()) {
    ++number;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    if (line.front() == '#') continue;

    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      error = {number, "no '=' in " + Quote(line)};
      return std::nullopt;
    }
    std::string key(line.substr(0, eq));
    std::string_view digits = line.substr(eq + 1);
    if (!FilePrefsStore::ValidKey(key)) {
      error = {number, Quote(key) + " is not a valid key"};
      return std::nullopt;
    }
    std::int32_t value = 0;
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (digits.empty() || ptr != last || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
      error = {number, "the value of " + Quote(key) + ", " + Quote(digits) + ", is not a decimal integer"};
      return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range) {
      error = {number, "the value of " + Quote(key) + ", " + Quote(digits) + ", does not fit in 32 bits"};
      return std::nullopt;
    }
    auto [it, fresh] = firstLine.emplace(key, number);
    if (!fresh) {
      error = {number, Quote(key) + " appears again (first on line " + std::to_string(it->second) + ")"};
      return std::nullopt;
    }
    values.emplace(std::move(key), value);
  }
  return values;
}

std::string Describe(const std::string& path, const ParseError& e) {
  if (e.line == 0) return path + " " + e.what;
  return path + " line " + std::to_string(e.line) + ": " + e.what;
}

// Reads and parses in one go; `error` says what is wrong when nullopt.
std::optional<std::map<std::string, std::int32_t>> Load(const std::string& path, ParseError& error) {
  int err = 0;
  std::optional<std::string> text = Slurp(path, err);
  if (!text) {
    if (err == 0) return std::map<std::string, std::int32_t>{};
    error = {0, "cannot be read: " + OsError(err)};
    return std::nullopt;
  }
  return Parse(*text, error);
}

// Renames without ever replacing an existing file; false with errno set.
bool RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // Filesystems without the flag: a hard link fails on an existing name.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  // No hard links either (or a folder): check, then rename; nothing else
  // creates these names, so the window does not matter in practice.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Moves the file to <path>.damaged-<local time>[-N]; the new name, or an
// empty string and errno when it could not be moved.
std::string MoveAside(const std::string& path) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".damaged-" + stamp;
  for (std::int32_t n = 1; n <= 1000; ++n) {
    std::string target = n == 1 ? base : base + "-" + std::to_string(n);
    if (RenameNoReplace(path, target)) return target;
    if (errno != EEXIST) return "";
  }
  errno = EEXIST;
  return "";
}

// Makes the folder and any missing parents, private to the user.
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

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0]) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0]) return pw->pw_dir;
  return ".";
}

}  // namespace

FilePrefsStore::FilePrefsStore(std::string path) : path_(std::move(path)) {}

std::string FilePrefsStore::DefaultPath() {
  // Relative values are to be ignored, as the XDG rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
    return std::string(xdg) + "/escape-room/prefs.txt";
  return HomeFolder() + "/.local/share/escape-room/prefs.txt";
}

bool FilePrefsStore::ValidKey(const std::string& key) {
  if (key.empty()) return false;
  for (char ch : key) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f || c == ' ' || c == '=' || c == '#') return false;
  }
  return true;
}

std::string FilePrefsStore::Open() {
  if (path_.empty()) return "";
  values_.clear();
  dirty_ = false;
  keepFile_ = false;
  ParseError error;
  if (auto loaded = Load(path_, error)) {
    values_ = std::move(*loaded);
    return "";
  }
  std::string message = "saved progress " + Describe(path_, error);
  std::string moved = MoveAside(path_);
  int err = errno;
  if (moved.empty()) {
    // Never save over a file that may still hold someone's progress.
    keepFile_ = true;
    message += "; it could not be moved aside (" + OsError(err) + "), so progress will not be saved there";
  } else {
    message += "; moved it to " + moved;
  }
  return message + "; starting with no saved progress";
}

void FilePrefsStore::Set(const std::string& key, std::int32_t value) {
  if (!ValidKey(key)) return;
  values_[key] = value;
  dirty_ = true;
}

std::int32_t FilePrefsStore::Get(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

bool FilePrefsStore::Has(const std::string& key) const { return values_.count(key) != 0; }

void FilePrefsStore::DeleteAll() {
  values_.clear();
  dirty_ = true;
}

std::string FilePrefsStore::Flush() {
  if (path_.empty()) {
    dirty_ = false;
    return "";
  }
  if (keepFile_) return "cannot save progress to " + path_ + ": the unreadable file there is kept as it is";
  const std::string folder = FolderOf(path_);
  auto fail = [&](const std::string& step, int err) {
    return "cannot save progress to " + path_ + ": " + step + ": " + OsError(err);
  };

  std::string text;
  text.reserve(kHeader.size() + 1 + values_.size() * 32);
  text += kHeader;
  text += '\n';
  for (const auto& [key, value] : values_) {
    text += key;
    text += '=';
    text += std::to_string(value);
    text += '\n';
  }

  std::string temp = path_ + ".tmp-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  // The folder is looked at only when it is missing, which keeps a stat out
  // of every save.
  if (fd < 0 && errno == ENOENT) {
    if (int err = MakeFolders(folder)) return fail("creating the folder " + folder, err);
    temp = path_ + ".tmp-XXXXXX";
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
  }
  if (fd < 0) return fail("creating a temporary file in " + folder, errno);
  auto abandon = [&](const std::string& step) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return fail(step + " " + temp, err);
  };
  if (!WriteAll(fd, text)) return abandon("writing");
  if (::fsync(fd) != 0) return abandon("syncing");
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return abandon("closing");
  if (::rename(temp.c_str(), path_.c_str()) != 0) return abandon("renaming over the file");

  // Without this the rename itself may not survive a crash.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail("opening the folder " + folder + " to sync it", errno);
  int synced = ::fsync(dir);
  int err = errno;
  ::close(dir);
  if (synced != 0) return fail("syncing the folder " + folder, err);

  dirty_ = false;
  return "";
}

std::optional<std::map<std::string, std::int32_t>> FilePrefsStore::ReadDisk(std::string* error) const {
  if (path_.empty()) {
    if (error) *error = "the store is kept in memory only";
    return std::nullopt;
  }
  ParseError e;
  auto loaded = Load(path_, e);
  if (!loaded && error) *error = Describe(path_, e);
  return loaded;
}

}  // namespace engine
