// Salvaging a damaged store: a 10 MB file of short bad lines opened (read,
// parsed, copied aside). Reports the time and the peak of live heap bytes
// during the open, against the file's size.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "platform/prefs/FilePrefsStore.h"

namespace fs = std::filesystem;

namespace {

// Bytes now held through the replaced operator new and delete at the end, which add and subtract
// here. Atomic, because any thread may allocate.
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* Counted(std::size_t n) {
  // malloc(0) may return null, which the next line would take for exhausted memory.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  // Counts the usable size, which can exceed n, because Uncounted can read the same figure back
  // from the pointer alone.
  std::size_t live = g_live += malloc_usable_size(p);
  // A failed exchange reloads peak, so the loop ends once another thread has stored a higher
  // value.
  for (std::size_t peak = g_peak; live > peak && !g_peak.compare_exchange_weak(peak, live);) {
  }
  return p;
}

void Uncounted(void* p) {
  if (!p) return;
  // The size has to be read before the block is freed.
  g_live -= malloc_usable_size(p);
  std::free(p);
}

constexpr std::size_t kFileBytes = 10 << 20;

// Lines of a few bytes, each wrong in its own way.
void WriteDamagedStore(const fs::path& p) {
  std::ofstream out(p, std::ios::binary);
  const char* lines[] = {"x\n", "a=\n", "=1\n", "b=z\n", "c d=1\n", "e=99999999999\n"};
  std::size_t written = 0;
  // One round of the six lines is 32 bytes, so 327,680 rounds make exactly 10,485,760 bytes.
  for (std::size_t i = 0; written < kFileBytes; ++i) {
    std::string line = lines[i % std::size(lines)];
    out << line;
    written += line.size();
  }
}

void BM_SalvageTenMegabytesOfBadLines(benchmark::State& state) {
  std::string tmpl = (fs::temp_directory_path() / "salvage-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl then names the new folder.
  if (!::mkdtemp(tmpl.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path dir = tmpl, path = dir / "prefs.txt";
  WriteDamagedStore(path);
  const auto size = static_cast<double>(fs::file_size(path));
  std::size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().filename() != "prefs.txt") fs::remove(e.path());
    const std::size_t before = g_live;
    // Starting the peak at the current level leaves out earlier allocations and keeps the
    // subtraction below from wrapping.
    g_peak = before;
    state.ResumeTiming();
    engine::FilePrefsStore store(path.string());
    std::string message = store.Open();
    benchmark::DoNotOptimize(message);
    state.PauseTiming();
    // Read before the notice check; the highest iteration wins.
    peak = std::max(peak, g_peak - before);
    if (store.notice().find("a copy was kept") == std::string::npos) state.SkipWithError("the file was not salvaged");
    state.ResumeTiming();
  }
  state.counters["file_MB"] = size / (1 << 20);
  state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1 << 20);
  // A 20 MB peak on the 10 MB file gives 2.
  state.counters["peak_over_file"] = static_cast<double>(peak) / size;
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_SalvageTenMegabytesOfBadLines)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// Replacements must stand at global scope; they serve the whole program, the store's code
// included.
void* operator new(std::size_t n) { return Counted(n); }
void* operator new[](std::size_t n) { return Counted(n); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }

BENCHMARK_MAIN();
