#pragma once
// The persistent integer store behind PrefsStore, kept in one text file.
// Writes stay in memory until Flush(), which replaces the file atomically.
// One game at a time plays a store: the first Open (or Flush) takes an
// exclusive lock on "NAME.lock" beside the file, held until the store object
// is destroyed (or the process dies: the kernel lets go of it then).

#include "platform/core/Internal.h"
#include "platform/core/Store.h"

#include <cstdint>
#include <functional>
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
  ~FilePrefsStore() override;
  FilePrefsStore(const FilePrefsStore&) = delete;
  FilePrefsStore& operator=(const FilePrefsStore&) = delete;

  // The default file: $XDG_DATA_HOME (or ~/.local/share) /escape-room/prefs.txt.
  static std::string DefaultPath();

  // Reads the file, replacing what is in memory. A missing file is an empty
  // store. A damaged file keeps every line that can be read; the original is
  // copied aside first (never overwriting an earlier copy; a copy that fails
  // is tried again at each flush, and nothing is saved over the original
  // until one succeeds). Something that is not a file (a folder, a device) is
  // left alone and never written. The returned text says what happened, for
  // the terminal; empty when all went well.
  //
  // Two outcomes mean the game must not be played on this store; refusal()
  // tells them apart, the returned text is what the player is told (it names
  // the file), and the front end exits with status 2 (in a window: a dialog
  // with that text before the title). The file and its folder are left as
  // they are, the store holds nothing, and every flush fails:
  //   Refusal::locked      another game holds this store's lock;
  //   Refusal::unreadable  the file is there but cannot be read for a reason
  //                        other than its content ("... cannot be read:
  //                        Permission denied", an I/O error).
  // A store first written by Flush without an Open can be refused there too
  // (locked); the flush then fails and refusal() says so.
  std::string Open();
  enum class Refusal { none, locked, unreadable };
  Refusal refusal() const { return refusal_; }
  // What the player is told once about the last Open (or a rejected value);
  // empty when all went well.
  const std::string& notice() const { return notice_; }

  void Set(const std::string& key, std::int32_t value) override;
  std::int32_t Get(const std::string& key) const override;  // 0 when absent
  bool Has(const std::string& key) const override;
  void DeleteAll() override;
  // Writes the whole store atomically. Returns an error message, empty on success.
  std::string Flush() override;
  // A value the game never writes was found under `key` at the restore: it
  // counts as a damaged line (the file is copied aside, the notice says so)
  // and `safe` takes its place. Returns the line for the terminal.
  std::string Reject(const std::string& key, std::int32_t safe) override;
  bool HasPending() const override { return dirty_; }
  bool Saving() const override { return path_.empty() || (flushError_.empty() && !keepFile_ && asideError_.empty()); }
  // Counts every Set and DeleteAll, so a caller can tell when the last write came.
  std::uint64_t writes() const { return writes_; }
  // Why the last flush failed; empty once one succeeds.
  const std::string& flushError() const { return flushError_; }
  // Called after each flush that wrote the file (the browser copies it to
  // lasting storage then).
  void SetOnWritten(std::function<void()> written) { onWritten_ = std::move(written); }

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
    // The first few problems (a file of garbage would otherwise cost many
    // times its size), the file-wide one among them, and how many in all.
    std::vector<Problem> problems;
    std::size_t problemCount = 0;
  };
  static constexpr std::size_t kProblemsKept = 16;
  static Parsed Parse(std::string_view text);
  // The file's text for these entries.
  static std::string Format(const std::map<std::string, std::int32_t>& values);

 private:
  // Takes the store's lock unless it is held; false when another game holds it.
  bool Lock();
  // Copies the file's damaged text aside unless that is done; false, with
  // flushError_, when it could not be.
  bool KeepDamagedCopy();
  void Refuse(Refusal why, std::string reason);

  std::string path_;
  std::map<std::string, std::int32_t> values_;
  std::string notice_;
  std::string flushError_;
  std::uint64_t writes_ = 0;
  bool dirty_ = false;
  int lockFd_ = -1;
  Refusal refusal_ = Refusal::none;
  bool keepFile_ = false;  // what is there must not be replaced
  std::string keepReason_;
  std::string opened_;         // the file's text as the last Open read it
  bool asidePending_ = false;  // opened_ is damaged and no copy of it is kept yet
  std::string aside_;          // where the copy was kept
  std::string asideError_;     // why the last copy failed
  std::function<void()> onWritten_;
};

}  // namespace engine
