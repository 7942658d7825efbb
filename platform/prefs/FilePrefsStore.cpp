#include "platform/prefs/FilePrefsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/files/AtomicFile.h"

namespace engine {

namespace {

// Files of this header end with an end line that counts the keys, so a file
// cut short is seen. Files of the older header ("# escape-room saved
// progress") carry no end line and are read as they are.
constexpr std::string_view kHeader = "# escape-room saved progress (format 2)";
constexpr std::string_view kEnd = "# end ";

// Quoted for a one-line message: control bytes would break the line, and a
// long line of garbage says nothing more than its start.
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

// Reads the whole file. A missing file gives nullopt and err 0; any other
// failure gives nullopt and the errno.
std::optional<std::string> Slurp(const std::string& path, int& err) {
  err = 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // No file, or a parent that is not a folder: nothing saved yet. A
    // flush reports the latter.
    if (errno != ENOENT && errno != ENOTDIR) err = errno;
    return std::nullopt;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size));  // one block, not a doubling series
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

std::optional<std::int32_t> Decimal(std::string_view digits, bool& tooBig) {
  std::int32_t value = 0;
  const char* last = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), last, value);
  tooBig = ec == std::errc::result_out_of_range;
  if (digits.empty() || ptr != last || ec != std::errc()) return std::nullopt;
  return value;
}

std::string Stamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return stamp;
}

// The names a damaged file may be kept under, free or not.
std::string AsideName(const std::string& path, const std::string& stamp, std::int32_t n) {
  std::string base = path + ".damaged-" + stamp;
  return n == 1 ? base : base + "-" + std::to_string(n);
}

// Copies a damaged file's text to a free aside name; the name, or "" and the error.
std::string CopyAside(const std::string& path, const std::string& text, std::string& error) {
  AtomicWrite how;
  how.replace = false;
  how.ownerAndModeOf = path;  // the copy stays readable to whoever could read the original
  const std::string stamp = Stamp();
  for (std::int32_t n = 1; n <= 1000; ++n) {
    std::string target = AsideName(path, stamp, n);
    error = WriteFileAtomically(target, text, how);
    if (error.empty()) return target;
    if (error.find(OsError(EEXIST)) == std::string::npos) return "";
  }
  return "";
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0]) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0]) return pw->pw_dir;
  return ".";
}

std::string Describe(const std::string& path, const FilePrefsStore::Problem& p) {
  if (p.line == 0) return path + " " + p.what;
  return path + " line " + std::to_string(p.line) + ": " + p.what;
}

std::string Summary(const std::string& path, const FilePrefsStore::Parsed& parsed) {
  std::string s = Describe(path, parsed.problems.front());
  if (parsed.problemCount > 1) s += " (and " + std::to_string(parsed.problemCount - 1) + " more)";
  return s;
}

}  // namespace

FilePrefsStore::FilePrefsStore(std::string path) : path_(std::move(path)) {}

FilePrefsStore::~FilePrefsStore() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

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

FilePrefsStore::Parsed FilePrefsStore::Parse(std::string_view text) {
  Parsed out;
  std::map<std::string, std::int32_t, std::less<>> firstLine;
  // Tolerated because an editor may add one.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::int32_t number = 0;
  bool closedFormat = false;
  std::int32_t endLine = 0, endCount = -1, keyLines = 0;
  while (!text.empty()) {
    ++number;
    // CR, LF and CRLF all end a line: an editor may have turned one into another.
    std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    const bool terminated = end != std::string_view::npos;
    if (!terminated) {
      text = {};
    } else {
      text.remove_prefix(end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1));
    }
    if (number == 1 && line == kHeader) closedFormat = true;

    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    if (line[first] == '#') {
      // Written last, with its line end: anything less is a cut.
      if (terminated && line.substr(0, kEnd.size()) == kEnd) {
        bool tooBig = false;
        if (auto n = Decimal(line.substr(kEnd.size()), tooBig); n && *n >= 0 && !endLine) {
          endLine = number;
          endCount = *n;
        }
      }
      continue;
    }
    auto problem = [&](std::string what) {
      if (out.problemCount++ < kProblemsKept) out.problems.push_back({number, std::move(what)});
    };
    if (endLine) problem("a line after the end line");
    ++keyLines;

    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      problem("no '=' in " + Quote(line));
      continue;
    }
    std::string key(line.substr(0, eq));
    std::string_view digits = line.substr(eq + 1);
    if (!ValidKey(key)) {
      problem(Quote(key) + " is not a valid key");
      continue;
    }
    bool tooBig = false;
    std::optional<std::int32_t> value = Decimal(digits, tooBig);
    if (!value) {
      problem("the value of " + Quote(key) + ", " + Quote(digits) +
              (tooBig ? ", does not fit in 32 bits" : ", is not a decimal integer"));
      continue;
    }
    auto [it, fresh] = firstLine.emplace(key, number);
    if (!fresh) {
      problem(Quote(key) + " appears again (first on line " + std::to_string(it->second) + "; that one is kept)");
      continue;
    }
    out.values.emplace(std::move(key), *value);
  }
  // Kept past the limit: it says the most about the file.
  if (closedFormat && !endLine) {
    out.problems.push_back({0, "has no end line: it was cut short"});
    ++out.problemCount;
  } else if (endLine && endCount != keyLines) {
    out.problems.push_back({endLine, "the end line counts " + std::to_string(endCount) + " keys, the file holds " +
                                         std::to_string(keyLines) + ": it was cut short or changed"});
    ++out.problemCount;
  }
  return out;
}

std::string FilePrefsStore::Format(const std::map<std::string, std::int32_t>& values) {
  std::string text;
  text.reserve(kHeader.size() + 16 + values.size() * 32);
  text += kHeader;
  text += '\n';
  for (const auto& [key, value] : values) {
    text += key;
    text += '=';
    text += std::to_string(value);
    text += '\n';
  }
  text += kEnd;
  text += std::to_string(values.size());
  text += '\n';
  return text;
}

bool FilePrefsStore::Lock() {
  if (lockFd_ >= 0 || path_.empty()) return true;
  const std::string lock = path_ + ".lock";
  // The folder is made here, not at the first flush, so that the lock has a
  // place; where it cannot be, the flush says why.
  MakeFolders(FolderOf(path_));
  // Read-only and readable by all: a lock file left by a run as another
  // user still locks for this one.
  int fd = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) return true;  // no lock can be had here, and no file can be written either
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return true;
  }
  if (st.st_uid == ::geteuid()) ::fchmod(fd, 0644);
  int locked;
  do locked = ::flock(fd, LOCK_EX | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    int err = errno;
    ::close(fd);
    return err != EWOULDBLOCK;
  }
  lockFd_ = fd;
  return true;
}

void FilePrefsStore::Refuse(Refusal why, std::string reason) {
  refusal_ = why;
  keepFile_ = true;
  keepReason_ = std::move(reason);
}

std::string FilePrefsStore::Open() {
  values_.clear();
  notice_.clear();
  dirty_ = false;
  keepFile_ = false;
  keepReason_.clear();
  refusal_ = Refusal::none;
  opened_.clear();
  asidePending_ = false;
  aside_.clear();
  asideError_.clear();
  if (path_.empty()) return "";

  if (std::string why = CheckFileTarget(path_); !why.empty()) {
    // Not ours to read, move or replace.
    keepFile_ = true;
    keepReason_ = path_ + " " + why;
    notice_ = "Progress cannot be saved: " + keepReason_;
    return "saved progress: " + keepReason_ + "; it is left alone and progress will not be saved";
  }
  // A link to a file: the file is what gets replaced, not the link.
  if (char* real = ::realpath(path_.c_str(), nullptr)) {
    struct stat st{};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && lockFd_ < 0) path_ = real;
    std::free(real);
  }
  if (!Lock()) {
    Refuse(Refusal::locked, "another game is playing it");
    notice_ = "This saved progress is being played by another game; close that one first";
    return "saved progress " + path_ + " is being played by another game; only one game at a time can play it";
  }
  // Only temporaries whose writer is gone: a write under way holds its lock.
  RemoveStaleTemporaries(path_);

  int err = 0;
  std::optional<std::string> text = Slurp(path_, err);
  if (!text) {
    if (err == 0) return "";  // nothing saved yet
    // Not the file's fault: moving it aside or starting over would lose it.
    Refuse(Refusal::unreadable, "it cannot be read (" + OsError(err) + "), so it is kept as it is");
    notice_ = "Saved progress " + path_ + " cannot be read: " + OsError(err);
    return "saved progress " + path_ + " cannot be read: " + OsError(err) + "; it is left as it is";
  }

  Parsed parsed = Parse(*text);
  values_ = std::move(parsed.values);
  opened_ = std::move(*text);
  if (parsed.problems.empty()) return "";

  std::string what = Summary(path_, parsed);
  asidePending_ = true;
  // The damaged original is kept before anything can be written over it.
  if (!KeepDamagedCopy()) {
    notice_ = "Some saved progress could not be read, and progress will not be saved";
    return notice_ + " (" + what + "; copying it aside failed: " + asideError_ + ")";
  }
  return notice_ + " (" + what + "; " + std::to_string(values_.size()) + " keys kept)";
}

bool FilePrefsStore::KeepDamagedCopy() {
  if (!asidePending_) return true;
  std::string error;
  std::string copy = CopyAside(path_, opened_, error);
  if (copy.empty()) {
    // Tried again at each flush: space may be freed, a folder made writable.
    asideError_ = error;
    return false;
  }
  asidePending_ = false;
  aside_ = copy;
  asideError_.clear();
  notice_ = "Some saved progress could not be read; a copy was kept as " + copy;
  // The readable part is written back at the next flush.
  dirty_ = true;
  return true;
}

std::string FilePrefsStore::Reject(const std::string& key, std::int32_t safe) {
  auto it = values_.find(key);
  if (it == values_.end() || it->second == safe) return "";
  std::string line = "saved progress" + (path_.empty() ? "" : " " + path_) + ": the value of " + Quote(key) + ", " +
                     std::to_string(it->second) + ", is not one the game writes; read as " + std::to_string(safe);
  it->second = safe;
  dirty_ = true;
  ++writes_;
  if (path_.empty() || keepFile_) return line;
  if (aside_.empty() && !opened_.empty()) asidePending_ = true;
  if (!KeepDamagedCopy()) {
    notice_ = "Some saved progress could not be read, and progress will not be saved";
    return line + "; copying it aside failed: " + asideError_;
  }
  return line + "; a copy was kept as " + aside_;
}

void FilePrefsStore::Set(const std::string& key, std::int32_t value) {
  if (!ValidKey(key)) return;
  values_[key] = value;
  dirty_ = true;
  ++writes_;
}

std::int32_t FilePrefsStore::Get(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

bool FilePrefsStore::Has(const std::string& key) const { return values_.count(key) != 0; }

void FilePrefsStore::DeleteAll() {
  values_.clear();
  dirty_ = true;
  ++writes_;
}

std::string FilePrefsStore::Flush() {
  if (path_.empty()) {
    dirty_ = false;
    return "";
  }
  // A store written without an Open is locked by its first flush.
  if (!keepFile_ && refusal_ == Refusal::none && !Lock())
    Refuse(Refusal::locked, "another game is playing it");
  if (keepFile_) {
    flushError_ = "cannot save progress to " + path_ + ": " + keepReason_;
    return flushError_;
  }
  if (!KeepDamagedCopy()) {
    flushError_ = "cannot save progress to " + path_ +
                  ": the damaged file there could not be copied aside (" + asideError_ + "), so it is kept as it is";
    return flushError_;
  }
  AtomicWrite how;
  how.makeFolders = true;
  how.ownerAndModeOf = path_;
  if (std::string error = WriteFileAtomically(path_, Format(values_), how); !error.empty()) {
    flushError_ = "cannot save progress to " + path_ + ": " + error;
    return flushError_;
  }
  flushError_.clear();
  dirty_ = false;
  if (onWritten_) onWritten_();
  return "";
}

std::optional<std::map<std::string, std::int32_t>> FilePrefsStore::ReadDisk(std::string* error) const {
  if (path_.empty()) {
    if (error) *error = "the store is kept in memory only";
    return std::nullopt;
  }
  if (std::string why = CheckFileTarget(path_); !why.empty()) {
    if (error) *error = path_ + " " + why;
    return std::nullopt;
  }
  int err = 0;
  std::optional<std::string> text = Slurp(path_, err);
  if (!text) {
    if (err == 0) return std::map<std::string, std::int32_t>{};
    if (error) *error = path_ + " cannot be read: " + OsError(err);
    return std::nullopt;
  }
  Parsed parsed = Parse(*text);
  if (!parsed.problems.empty()) {
    if (error) *error = Summary(path_, parsed);
    return std::nullopt;
  }
  return std::move(parsed.values);
}

}  // namespace engine
