#pragma once
// The persistent integer store behind PrefsStore, as the core sees it. The
// front end gives the engine one; the core never names where it keeps its data.

#include <cstdint>
#include <string>

namespace engine {

class Store {
 public:
  virtual ~Store() = default;
  virtual void Set(const std::string& key, std::int32_t value) = 0;
  virtual std::int32_t Get(const std::string& key) const = 0;  // 0 when absent
  virtual bool Has(const std::string& key) const = 0;
  virtual void DeleteAll() = 0;
  // Makes pending writes last. An error message, empty on success.
  virtual std::string Flush() = 0;
  virtual bool HasPending() const = 0;
  // Whether the last save succeeded and nothing stands in the way of the
  // next (what the game may tell the player).
  virtual bool Saving() const { return true; }
  // The restore found a value under `key` that the game never writes: `safe`
  // takes its place. Returns a line for the terminal, empty for none.
  virtual std::string Reject(const std::string& key, std::int32_t safe) {
    Set(key, safe);
    return "";
  }
};

}  // namespace engine
