#pragma once
// The persistent store of named signed 32-bit integers. Writes stay pending
// in memory until Save() flushes the whole store to storage.

#include <cstdint>
#include <string>

namespace PrefsStore {
void SetInt(const std::string& key, std::int32_t value);
// 0 for a key that is not stored.
std::int32_t GetInt(const std::string& key);
bool HasKey(const std::string& key);
void Save();
void DeleteAll();
// The restore found `key` holding a value the game never writes: the store
// keeps its file aside as damaged and holds `safe` under the key.
void Reject(const std::string& key, std::int32_t safe);
}  // namespace PrefsStore
