#pragma once
// Maps class names to their tables, so that scene files attach controllers
// by class name. Order is registration order: the order `dump` prints.
// A table records each variable's class initial value when it is built, so
// tables are built in main (or on first use), never during static
// initialisation: a text variable may not hold its value yet then.

#include "platform/core/Internal.h"

#include <shared_mutex>
#include <string_view>
#include <vector>

#include "platform/Controller.h"

namespace engine {

class ClassRegistry {
 public:
  static ClassRegistry& Instance();
  // Registering the same class twice is a no-op. Find may be called from
  // any thread (scenes are read ahead on a worker); the rest from the game's.
  void Add(const ClassInfo& info);
  void Add(const std::vector<const ClassInfo*>& infos);
  const ClassInfo* Find(std::string_view name) const;
  const std::vector<const ClassInfo*>& All() const { return classes_; }
  // Every class-level variable back to its class initial value.
  void ResetAllVars() const;

 private:
  mutable std::shared_mutex mutex_;
  std::vector<const ClassInfo*> classes_;
};

}  // namespace engine
