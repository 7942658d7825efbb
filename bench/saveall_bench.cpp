// The save-all routine on a real file, next to the least any atomic save
// must do: write the same bytes to a new file, fsync it, rename it over the
// old one and fsync the folder. Both include the folder fsync.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Scripts/SaveLoadScript.h"
#include "platform/PrefsStore.h"
#include "platform/core/Engine.h"
#include "platform/prefs/FilePrefsStore.h"
#include "platform/session/Session.h"

namespace fs = std::filesystem;

namespace {

// A private folder under TMPDIR, removed when the benchmark ends.
class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "saveall-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  bool ok() const { return !path_.empty(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Mid-game values: a mix of 0 to 4, so the file has the size it has in play.
void FillCounters() {
  std::int32_t i = 0;
  for (const auto& row : SaveLoadScript::Keys()) *row.counter = i++ % 5;
}

bool OnDiskMatches(const engine::FilePrefsStore& store) {
  auto disk = store.ReadDisk();
  return disk && *disk == store.Entries();
}

void BM_SaveAll(benchmark::State& state) {
  TempFolder dir;
  if (!dir.ok()) return state.SkipWithError("cannot create a temporary folder");
  engine::Observer quiet;
  engine::Session session(engine::Settings(), (dir.path() / "prefs.txt").string(), quiet, 0);
  engine::FilePrefsStore& store = session.store();
  FillCounters();
  for (auto _ : state) SaveLoadScript::SaveAll();
  if (!OnDiskMatches(store)) state.SkipWithError("the file does not hold what was saved");
  state.counters["bytes"] = static_cast<double>(fs::file_size(store.path()));
}
BENCHMARK(BM_SaveAll)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The store alone, with the same 34 keys, without the engine in between.
void BM_StoreSetAndFlush(benchmark::State& state) {
  TempFolder dir;
  if (!dir.ok()) return state.SkipWithError("cannot create a temporary folder");
  engine::FilePrefsStore store((dir.path() / "prefs.txt").string());
  FillCounters();
  for (auto _ : state) {
    for (const auto& row : SaveLoadScript::Keys()) store.Set(row.key, *row.counter);
    std::string error = store.Flush();
    if (!error.empty()) return state.SkipWithError(error.c_str());
  }
  if (!OnDiskMatches(store)) state.SkipWithError("the file does not hold what was saved");
}
BENCHMARK(BM_StoreSetAndFlush)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The floor: the same bytes, written the same durable way, nothing else.
void BM_BareWriteFsyncRename(benchmark::State& state) {
  TempFolder dir;
  if (!dir.ok()) return state.SkipWithError("cannot create a temporary folder");
  const fs::path target = dir.path() / "prefs.txt";
  const fs::path temp = dir.path() / "prefs.txt.tmp";

  // The bytes a save-all writes.
  std::string bytes;
  {
    engine::FilePrefsStore store(target.string());
    FillCounters();
    for (const auto& row : SaveLoadScript::Keys()) store.Set(row.key, *row.counter);
    if (!store.Flush().empty()) return state.SkipWithError("cannot write the sample file");
    std::ifstream in(target, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
  }

  for (auto _ : state) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return state.SkipWithError("open failed");
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0) {
      ::close(fd);
      return state.SkipWithError("write or fsync failed");
    }
    ::close(fd);
    if (::rename(temp.c_str(), target.c_str()) != 0) return state.SkipWithError("rename failed");
    int d = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return state.SkipWithError("cannot open the folder");
    int synced = ::fsync(d);
    ::close(d);
    if (synced != 0) return state.SkipWithError("folder fsync failed");
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_BareWriteFsyncRename)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
