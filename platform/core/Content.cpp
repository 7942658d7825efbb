/*
 * Keeps one process-wide source pointer; the release store pairs with the acquire load, so readers
 * see a source fully built.
 */
#include "platform/core/Content.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<const ContentSource*> g_installed{nullptr};
}  // namespace

const ContentSource& Content() {
  const ContentSource* s = g_installed.load(std::memory_order_acquire);
  return s ? *s : FilesOnDisk();
}

void SetContent(const ContentSource* source) { g_installed.store(source, std::memory_order_release); }

}  // namespace engine
