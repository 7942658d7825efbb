#pragma once
// Whether a recording (a script for the runner) may be written at a path:
// checked once, before the session starts, by whoever takes --record.

#include "platform/core/Internal.h"

#include <string>

namespace engine {

struct RecordTarget {
  std::string notAFile;  // why what is there is no file to replace; empty when it is one or nothing is there
  bool exists = false;   // a file is there and replacing it was not asked for
  bool ok() const { return notAFile.empty() && !exists; }
};

// `force`: an existing file may be replaced.
RecordTarget CheckRecordTarget(const std::string& path, bool force);

}  // namespace engine
