#pragma once
// Every file the game writes (saved progress, sound settings, recordings,
// screenshots) is replaced in one step: a crash leaves the old file or the
// new one, never a part of either.

#include <string>
#include <string_view>
#include <sys/types.h>

namespace engine {

struct AtomicWrite {
  bool replace = true;        // false: fail with "File exists" when the file is there
  bool makeFolders = false;   // create missing parent folders (private to the user)
  mode_t mode = 0600;
  // When it names a regular file, the new file takes that file's mode (and,
  // when run as root, its owner) in place of `mode`: a store replaced by a
  // run as another user must not lock its owner out.
  std::string ownerAndModeOf;
};

// Writes a temporary file beside `path`, syncs it, renames it over `path`
// and syncs the folder. Returns an error message naming the step, empty on
// success. A failed write leaves no temporary file behind. The temporary
// file is locked (flock) from its creation until after the rename.
std::string WriteFileAtomically(const std::string& path, std::string_view data, const AtomicWrite& how = {});

// The temporary files WriteFileAtomically makes for `path` are named
// "NAME.tmp-XXXXXX". Removes those left by a process that was killed while
// writing (no lock held on them); returns how many were removed. Safe to run
// while other processes write `path`.
int RemoveStaleTemporaries(const std::string& path);

// Empty when `path` names a regular file, a link to one, or nothing yet;
// otherwise why it cannot hold a file the game writes ("is a folder", ...).
std::string CheckFileTarget(const std::string& path);

std::string FolderOf(const std::string& path);
std::string OsError(int err);
// Makes the folder and any missing parents, private to the user; 0 or an errno.
int MakeFolders(const std::string& folder);

}  // namespace engine
