#pragma once
// The content folder parsed ahead of play: the build writes every content
// file's tree into one pack beside the program, and the loader takes a
// file's tree from it when the file on disk has the content it was built
// from (same hash and size), parsing the file otherwise. A pack is only a
// cache: one that is damaged, of another format or version, or not a pack
// at all is ignored with one warning, and every read from it is checked.

#include "platform/core/Internal.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Tree.h"

namespace engine {

class MappedFile;

// Changes whenever the pack's layout or what a tree holds changes.
inline constexpr std::uint32_t kContentPackVersion = 3;

// One file to pack: its path in the content folder, its text and its tree
// as parsed from that text.
struct PackedFile {
  std::string path;
  std::string_view text;
  const ParsedTree* tree;
};
// A scene file's description (EncodeScene), by the text of the scene file.
struct PackedSceneEntry {
  FileHash file;
  std::string bytes;
};
// The pack's bytes.
std::string WriteContentPack(const std::vector<PackedFile>& files, const std::vector<PackedSceneEntry>& scenes = {});
// The bytes with every checksum worked out again over what they hold: a
// pack whose only faults are those the reader's own checks must catch.
std::string SealContentPack(std::string bytes);
// The hash the pack knows a file's text by.
FileHash HashText(std::string_view text);

class ContentPack {
 public:
  // The pack in `bytes` (kept alive by `owner`); null with `why` when it is none of this version or damaged.
  static std::shared_ptr<const ContentPack> Open(std::string_view bytes, std::shared_ptr<const void> owner,
                                                 std::string& why);
  // The tree of a file with this text, each value naming `file`. None when
  // the pack holds no such file, or when its entry is malformed or damaged (`why` then says how).
  std::optional<ParsedTree> Find(std::string_view text, const std::string* file, std::string& why) const;
  // Whether it holds the tree of a file with this text.
  bool Holds(const FileHash& file) const;
  // The tree of the pack's `index`th file, checked as Find checks it.
  std::optional<ParsedTree> Read(std::uint32_t index, const std::string* file, std::string& why) const;
  std::size_t files() const { return files_; }
  // The packed description of a scene file with this text, unread; none
  // when there is none, or when its bytes are damaged (`why` then says so).
  std::optional<std::string_view> Scene(const FileHash& file, std::string& why) const;
  // The `index`th packed description, checked as Scene checks it.
  std::optional<std::string_view> SceneAt(std::uint32_t index, std::string& why) const;
  std::size_t scenes() const { return scenes_; }
  // The packed files' paths, in the pack's order.
  std::vector<std::string> Paths() const;

 private:
  ContentPack() = default;
  std::optional<std::uint32_t> IndexOf(const FileHash& file) const;
  std::string_view bytes_;
  std::shared_ptr<const void> owner_;
  std::uint32_t files_ = 0, includes_ = 0, records_ = 0, scenes_ = 0;
  std::size_t filesAt_ = 0, includesAt_ = 0, recordsAt_ = 0, textsAt_ = 0, texts_ = 0, scenesAt_ = 0, sceneBytesAt_ = 0;
};

// A content file for the loader: the pack's tree when the file is the one
// packed, else parsed. Errors are those of ParseYamlFile.
ParsedTree ReadContentFile(const std::string& path, const std::atomic<bool>* cancel = nullptr);
struct SceneDescription;
// The pack's description of the scene file `file`, when `tree` is the file's
// tree as read and every file it was made from is unchanged; else null.
std::shared_ptr<const SceneDescription> PackedDescription(const std::shared_ptr<const Value>& tree,
                                                          const std::string& file,
                                                          const std::atomic<bool>* cancel = nullptr);
// Whether the pack in use holds scene descriptions and this file's tree as
// it stands: reading it ahead then gains nothing.
bool PackHolds(const std::string& path);
// Whether ReadContentFile may use a pack (the setting "content_pack"); on by default.
void UseContentPack(bool on);
// The pack ReadContentFile uses from now on: a path, or "off" for none.
// Empty goes back to the usual place (see ContentPackPath).
void SetContentPackFile(std::string path);
// Where the pack is looked for: $ESCAPE_CONTENT_PACK ("off": nowhere), the
// program's own folder, then the build's. Empty when there is nowhere to look.
std::string ContentPackPath();
// The file name the build gives the pack.
inline constexpr const char* kContentPackName = "content.pack";

}  // namespace engine
