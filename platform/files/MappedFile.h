#pragma once
// A whole file mapped read-only into memory, for data the game reads often
// and never writes (the content pack). The mapping stays valid however the
// file is replaced on disk, since writers rename a new file over it.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class MappedFile {
 public:
  // The file mapped, or null with `why` set ("does not exist" when it is not there).
  static std::shared_ptr<const MappedFile> Open(const std::string& path, std::string& why);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  MappedFile(const void* data, std::size_t size) : data_(data), size_(size) {}
  const void* data_;
  std::size_t size_;
};

}  // namespace engine
