#pragma once
// Base of every controller class, and the table through which each class
// describes itself once, beside its code: its handlers, its scene fields and
// its class-level variables. The scene loader, animation events, delayed
// calls and the script runner find everything by name through these tables.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/SceneObject.h"
#include "platform/SoundSet.h"
#include "platform/UiRect.h"

namespace engine { struct ControllerHost; class Binder; }

class Controller {
 public:
  Controller() = default;
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;
  virtual ~Controller() = default;

  // Calls one of this object's own handlers by name after `seconds`.
  void Invoke(const std::string& handler, float seconds);

 private:
  friend class engine::Binder;
  engine::ControllerHost* host_ = nullptr;
};

enum class FieldKind { Object, Rect, Clips };
enum class VarKind { Int, Text, Bool, Opaque };

struct HandlerInfo {
  std::string name;
  std::function<void(Controller&)> call;
};

struct FieldInfo {
  std::string name;
  FieldKind kind;
  std::function<void*(Controller&)> address;
  std::size_t clipsNeeded = 0;  // Clips only: the highest clip the class plays, plus one
  std::string optional;         // why a scene may leave it unbound; empty: every scene binds it
};

struct VarInfo {
  std::string name;
  VarKind kind;
  void* address = nullptr;  // int32_t*, std::string* or bool*; null for Opaque
  std::variant<std::int32_t, std::string, bool> initial;
  std::function<std::string()> show;  // Opaque only
  std::function<void()> reset;        // Opaque only

  std::string ToString() const;
  void Reset() const;
  // Sets from script text: an integer, "text" or true/false. Returns an
  // error message, empty on success.
  std::string Assign(const std::string& value) const;
};

struct ClassInfo {
  std::string name;
  std::function<std::unique_ptr<Controller>()> create;
  std::vector<HandlerInfo> handlers;
  std::vector<FieldInfo> fields;
  std::vector<VarInfo> vars;
  std::function<void(Controller&)> onCreate;  // once, when the object is created
  std::function<void(Controller&)> onFrame;   // every frame while active

  const HandlerInfo* FindHandler(std::string_view n) const;
  const FieldInfo* FindField(std::string_view n) const;
  const VarInfo* FindVar(std::string_view n) const;
  void ResetVars() const;
};

template <class C>
class ClassTable {
 public:
  explicit ClassTable(std::string name) {
    info_.name = std::move(name);
    info_.create = [] { return std::make_unique<C>(); };
  }
  ClassTable&& Handler(const char* n, void (C::*fn)()) && {
    Unique(n);
    info_.handlers.push_back({n, [fn](Controller& c) { (static_cast<C&>(c).*fn)(); }});
    return std::move(*this);
  }
  ClassTable&& Field(const char* n, SceneObject C::*m) && { return std::move(*this).AddField(n, FieldKind::Object, m, 0); }
  ClassTable&& Field(const char* n, UiRect C::*m) && { return std::move(*this).AddField(n, FieldKind::Rect, m, 0); }
  ClassTable&& Clips(const char* n, SoundSet C::*m, std::size_t needed) && {
    return std::move(*this).AddField(n, FieldKind::Clips, m, needed);
  }
  // Marks a field declared above as one a scene may leave unbound, and says why.
  ClassTable&& Optional(const char* n, const char* reason) && {
    for (auto& f : info_.fields)
      if (f.name == n) {
        f.optional = reason;
        return std::move(*this);
      }
    throw std::logic_error(info_.name + ": no field '" + std::string(n) + "' to mark optional");
  }
  ClassTable&& Var(const char* n, std::int32_t* p) && { return std::move(*this).AddVar(n, VarKind::Int, p, *p); }
  ClassTable&& Var(const char* n, std::string* p) && { return std::move(*this).AddVar(n, VarKind::Text, p, *p); }
  ClassTable&& Var(const char* n, bool* p) && { return std::move(*this).AddVar(n, VarKind::Bool, p, *p); }
  ClassTable&& Opaque(const char* n, std::function<std::string()> show, std::function<void()> reset) && {
    Unique(n);
    VarInfo v{n, VarKind::Opaque, nullptr, std::int32_t{0}, std::move(show), std::move(reset)};
    info_.vars.push_back(std::move(v));
    return std::move(*this);
  }
  ClassTable&& OnCreate(void (C::*fn)()) && {
    info_.onCreate = [fn](Controller& c) { (static_cast<C&>(c).*fn)(); };
    return std::move(*this);
  }
  ClassTable&& OnFrame(void (C::*fn)()) && {
    info_.onFrame = [fn](Controller& c) { (static_cast<C&>(c).*fn)(); };
    return std::move(*this);
  }
  ClassInfo Build() && { return std::move(info_); }

 private:
  void Unique(std::string_view n) const {
    if (info_.FindHandler(n) || info_.FindField(n) || info_.FindVar(n))
      throw std::logic_error(info_.name + ": '" + std::string(n) + "' is bound twice");
  }
  template <class M>
  ClassTable&& AddField(const char* n, FieldKind kind, M C::*m, std::size_t needed) && {
    Unique(n);
    info_.fields.push_back({n, kind, [m](Controller& c) -> void* { return &(static_cast<C&>(c).*m); }, needed, {}});
    return std::move(*this);
  }
  template <class T>
  ClassTable&& AddVar(const char* n, VarKind kind, T* p, const T& initial) && {
    Unique(n);
    info_.vars.push_back({n, kind, p, initial, {}, {}});
    return std::move(*this);
  }
  ClassInfo info_;
};

// Table-building shorthands: the name in the data is the C++ name.
#define HANDLER(n) .Handler(#n, &Self::n)
#define FIELD(n) .Field(#n, &Self::n)
#define CLIPS(n, count) .Clips(#n, &Self::n, count)
#define VAR(n) .Var(#n, &Self::n)
