#include "platform/headless/RecordTarget.h"

#include <sys/stat.h>

#include "platform/files/AtomicFile.h"

namespace engine {

RecordTarget CheckRecordTarget(const std::string& path, bool force) {
  RecordTarget t;
  // A recording never silently replaces a file the user may need.
  t.notAFile = CheckFileTarget(path);
  struct stat st;
  t.exists = t.notAFile.empty() && !force && ::lstat(path.c_str(), &st) == 0;
  return t;
}

}  // namespace engine
