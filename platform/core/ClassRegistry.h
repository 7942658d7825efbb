#pragma once
// Maps class names to their tables, so that scene files attach controllers
// by class name. Order is registration order: the order `dump` prints.

#include "platform/core/Internal.h"

#include <string_view>
#include <vector>

#include "platform/Controller.h"

namespace engine {

class ClassRegistry {
 public:
  static ClassRegistry& Instance();
  // Registering the same class twice is a no-op.
  void Add(const ClassInfo& info);
  void Add(const std::vector<const ClassInfo*>& infos);
  const ClassInfo* Find(std::string_view name) const;
  const std::vector<const ClassInfo*>& All() const { return classes_; }
  // Every class-level variable back to its class initial value.
  void ResetAllVars() const;

 private:
  std::vector<const ClassInfo*> classes_;
};

}  // namespace engine
