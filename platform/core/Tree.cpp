#include "platform/core/Tree.h"

#include <yaml-cpp/yaml.h>

namespace engine {

const Value* Value::Find(std::string_view key) const {
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i].IsScalar() && keys[i].text == key) return &items[i];
  return nullptr;
}

namespace {

Value Convert(const YAML::Node& n) {
  Value v;
  v.line = n.Mark().line + 1;
  if (n.IsScalar()) {
    v.kind = Value::Kind::Scalar;
    v.text = n.Scalar();
  } else if (n.IsSequence()) {
    v.kind = Value::Kind::List;
    v.items.reserve(n.size());
    for (auto e : n) v.items.push_back(Convert(e));
  } else if (n.IsMap()) {
    v.kind = Value::Kind::Map;
    v.items.reserve(n.size());
    v.keys.reserve(n.size());
    for (auto kv : n) {
      v.keys.push_back(Convert(kv.first));
      v.items.push_back(Convert(kv.second));
    }
  }
  return v;
}

}  // namespace

ParsedTree ParseYamlText(const std::string& text) {
  ParsedTree t;
  try {
    t.root = std::make_shared<const Value>(Convert(YAML::Load(text)));
  } catch (const YAML::Exception& e) {
    t.error = e.msg;
    t.errorLine = e.mark.line + 1;
  }
  return t;
}

ParsedTree ParseYamlFile(const std::string& path) {
  ParsedTree t;
  try {
    t.root = std::make_shared<const Value>(Convert(YAML::LoadFile(path)));
  } catch (const YAML::BadFile&) {
    t.error = "cannot read";
  } catch (const YAML::Exception& e) {
    t.error = e.msg;
    t.errorLine = e.mark.line + 1;
  }
  return t;
}

}  // namespace engine
