#pragma once
// Where the core's content comes from: scene files, the sound catalogue and
// the settings, by path. The core never opens a file itself; the front end
// installs a source, and the files on disk serve when none is installed.
// The loader's helper threads read through it too: a source must be safe to
// call from several threads at once.

#include "platform/core/Internal.h"
#include "platform/files/ContentSource.h"

namespace engine {

// The installed source, or the files on disk.
const ContentSource& Content();
// Installs a source the caller keeps alive; nullptr goes back to the files on disk.
void SetContent(const ContentSource* source);

}  // namespace engine
