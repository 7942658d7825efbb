/*
 * Finds handlers, fields and vars by name with a linear search of their class's lists, and reads,
 * writes and resets vars through an untyped address whose real type follows from their kind. The
 * registry is one process-wide list of class descriptions, filled through Add and searched by name
 * under a reader-writer lock. It keeps pointers and not copies, so a ClassInfo has to outlive its
 * place in the list.
 */
#include "platform/Controller.h"

#include <charconv>

#include "platform/core/Binder.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Engine.h"

namespace {

template <class T>
const T* Find(const std::vector<T>& v, std::string_view n) {
  for (const auto& e : v)
    if (e.name == n) return &e;
  return nullptr;
}

}  // namespace

void Controller::Invoke(const std::string& handler, float seconds) {
  // With no current engine or no host the request is dropped silently. Otherwise the engine queues
  // it, so even 0 seconds does not run the handler inside this call.
  auto* e = engine::Engine::Current();
  if (e && host_) e->Invoke(*host_, handler, seconds);
}

const HandlerInfo* ClassInfo::FindHandler(std::string_view n) const { return Find(handlers, n); }
const FieldInfo* ClassInfo::FindField(std::string_view n) const { return Find(fields, n); }
const VarInfo* ClassInfo::FindVar(std::string_view n) const { return Find(vars, n); }

void ClassInfo::ResetVars() const {
  for (const auto& v : vars) v.Reset();
}

std::string VarInfo::ToString() const {
  switch (kind) {
    case VarKind::Int: return std::to_string(*static_cast<std::int32_t*>(address));
    case VarKind::Text: return "\"" + *static_cast<std::string*>(address) + "\"";
    case VarKind::Bool: return *static_cast<bool*>(address) ? "true" : "false";
    case VarKind::Opaque: return show ? show() : "";
  }
  return "";
}

void VarInfo::Reset() const {
  switch (kind) {
    case VarKind::Int: *static_cast<std::int32_t*>(address) = std::get<std::int32_t>(initial); break;
    case VarKind::Text: *static_cast<std::string*>(address) = std::get<std::string>(initial); break;
    case VarKind::Bool: *static_cast<bool*>(address) = std::get<bool>(initial); break;
    case VarKind::Opaque: if (reset) reset(); break;
  }
}

std::string VarInfo::Assign(const std::string& value) const {
  switch (kind) {
    case VarKind::Int: {
      std::int32_t v = 0;
      const char* end = value.data() + value.size();
      // from_chars stops at the first character it cannot use, so "12x" leaves p short of end and
      // is refused; "2147483648" is refused through ec. The variable keeps its old value in both
      // cases.
      auto [p, ec] = std::from_chars(value.data(), end, v);
      if (ec != std::errc() || p != end || value.empty())
        return "'" + value + "' is not a 32-bit integer";
      *static_cast<std::int32_t*>(address) = v;
      return "";
    }
    case VarKind::Text:
      *static_cast<std::string*>(address) = value;
      return "";
    case VarKind::Bool:
      if (value == "true") *static_cast<bool*>(address) = true;
      else if (value == "false") *static_cast<bool*>(address) = false;
      else return "'" + value + "' is not true or false";
      return "";
    case VarKind::Opaque: return name + " cannot be set from a script";
  }
  return "";
}

namespace engine {

ClassRegistry& ClassRegistry::Instance() {
  static ClassRegistry r;
  return r;
}

void ClassRegistry::Add(const ClassInfo& info) {
  std::unique_lock lock(mutex_);
  // The first ClassInfo under a name stays; adding another with that name changes nothing.
  for (auto* c : classes_)
    if (c->name == info.name) return;
  classes_.push_back(&info);
}

void ClassRegistry::Add(const std::vector<const ClassInfo*>& infos) {
  for (auto* i : infos) Add(*i);
}

const ClassInfo* ClassRegistry::Find(std::string_view name) const {
  std::shared_lock lock(mutex_);
  for (auto* c : classes_)
    if (c->name == name) return c;
  return nullptr;
}

void ClassRegistry::ResetAllVars() const {
  for (auto* c : classes_) c->ResetVars();
}

}  // namespace engine
