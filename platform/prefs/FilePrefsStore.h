#pragma once
// The persistent integer store behind PrefsStore, kept in one text file.
// Writes stay in memory until Flush(), which replaces the file atomically.

#include "platform/core/Internal.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace engine {

class FilePrefsStore {
 public:
  // An empty path keeps the store in memory only.
  explicit FilePrefsStore(std::string path = "");

  // The default file: $XDG_DATA_HOME (or ~/.local/share) /escape-room/prefs.txt.
  static std::string DefaultPath();

  // Reads the file, replacing what is in memory. A missing file is an empty
  // store. A file that cannot be read is moved aside (never overwritten) and
  // the store starts empty; the returned text says so, for the log. Empty
  // when all went well.
  std::string Open();

  void Set(const std::string& key, std::int32_t value);
  std::int32_t Get(const std::string& key) const;  // 0 when absent
  bool Has(const std::string& key) const;
  void DeleteAll();
  // Writes the whole store: temporary file, fsync, rename, fsync of the
  // folder. Returns an error message, empty on success.
  std::string Flush();
  bool HasPending() const { return dirty_; }

  // What is in memory, pending writes included.
  const std::map<std::string, std::int32_t>& Entries() const { return values_; }
  // What the file holds now; nullopt (and `error`) when it cannot be read.
  std::optional<std::map<std::string, std::int32_t>> ReadDisk(std::string* error = nullptr) const;

  const std::string& path() const { return path_; }
  // A key may be stored when it is non-empty and has no space, '=', '#' or control character.
  static bool ValidKey(const std::string& key);

 private:
  std::string path_;
  std::map<std::string, std::int32_t> values_;
  bool dirty_ = false;
  bool keepFile_ = false;  // an unreadable file that could not be moved aside
};

}  // namespace engine
