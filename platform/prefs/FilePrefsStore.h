#pragma once
// The persistent integer store behind PrefsStore, kept in one text file.
// Writes stay in memory until Flush(), which replaces the file atomically.

#include "platform/core/Internal.h"
#include "platform/core/Store.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FilePrefsStore : public Store {
 public:
  // An empty path keeps the store in memory only.
  explicit FilePrefsStore(std::string path = "");

  // The default file: $XDG_DATA_HOME (or ~/.local/share) /escape-room/prefs.txt.
  static std::string DefaultPath();

  // Reads the file, replacing what is in memory. A missing file is an empty
  // store. A damaged file keeps every line that can be read; the original is
  // copied aside first (never overwriting an earlier copy). A file that
  // cannot be read at all is moved aside. Something that is not a file
  // (a folder, a device) is left alone and never written. The returned
  // text says what happened, for the terminal; empty when all went well.
  std::string Open();
  // What the player is told once about the last Open; empty when all went well.
  const std::string& notice() const { return notice_; }

  void Set(const std::string& key, std::int32_t value) override;
  std::int32_t Get(const std::string& key) const override;  // 0 when absent
  bool Has(const std::string& key) const override;
  void DeleteAll() override;
  // Writes the whole store atomically. Returns an error message, empty on success.
  std::string Flush() override;
  bool HasPending() const override { return dirty_; }
  // Counts every Set and DeleteAll, so a caller can tell when the last write came.
  std::uint64_t writes() const { return writes_; }
  // Why the last flush failed; empty once one succeeds.
  const std::string& flushError() const { return flushError_; }

  // What is in memory, pending writes included.
  const std::map<std::string, std::int32_t>& Entries() const { return values_; }
  // What the file holds now; nullopt (and `error`) when it cannot be read or is damaged.
  std::optional<std::map<std::string, std::int32_t>> ReadDisk(std::string* error = nullptr) const;

  const std::string& path() const { return path_; }
  // A key may be stored when it is non-empty and has no space, '=', '#' or control character.
  static bool ValidKey(const std::string& key);

  // The file's text as read: every good line, and what is wrong with the rest.
  struct Problem {
    std::int32_t line = 0;  // 0: the file as a whole
    std::string what;
  };
  struct Parsed {
    std::map<std::string, std::int32_t> values;
    std::vector<Problem> problems;  // empty for a sound file
  };
  static Parsed Parse(std::string_view text);
  // The file's text for these entries.
  static std::string Format(const std::map<std::string, std::int32_t>& values);

 private:
  std::string path_;
  std::map<std::string, std::int32_t> values_;
  std::string notice_;
  std::string flushError_;
  std::uint64_t writes_ = 0;
  bool dirty_ = false;
  bool keepFile_ = false;  // what is there must not be replaced
  std::string keepReason_;
};

}  // namespace engine
