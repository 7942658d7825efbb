#include "platform/core/Instantiate.h"

#include <map>

#include "platform/core/Binder.h"
#include "platform/core/ClassRegistry.h"

namespace engine {

namespace {

class Instance {
 public:
  Instance(const SceneDescription& d, const LoadOptions& options) : d_(d), options_(options) {}

  LoadResult Make(std::unique_ptr<Node> spare) {
    if (d_.objects == 0) return Finish(nullptr);
    scene_ = std::make_unique<Scene>();
    scene_->name = d_.name;
    if (spare && d_.rejected.empty() && spare->playedOwn && spare->playedOwn->from == &d_) {
      if (!SetBack(*spare->playedOwn)) return Unreadable();
      scene_->root = std::move(spare);
    } else if (std::unique_ptr<Node> own = d_.TakeObjects()) {
      // Read for this instance alone, and noted as they were read.
      Use(*own->playedOwn);
      scene_->root = std::move(own);
    } else {
      const Node* objects = d_.Objects();
      if (!objects) return Unreadable();
      auto played = std::make_unique<Played>();
      played->from = &d_;
      played_ = played.get();
      played_->made.reserve(d_.objects);
      scene_->root = Copy(*objects, nullptr);
      scene_->root->playedOwn = std::move(played);
      Use(*played_);
    }
    // A refused object's parent may be refused too, and copied after it.
    // Not in the tree, so not where the scene's start looks.
    inTree_ = false;
    for (auto& r : d_.rejected) rejected_.push_back(Copy(*r, nullptr));
    for (std::size_t i = 0; i < d_.rejected.size(); ++i)
      if (auto at = d_.rejectedParents[i]) rejected_[i]->parent = made_[*at];
    MakeControllers();
    for (auto& p : d_.actions) ResolveActions(p);
    for (auto& t : d_.tracks)
      made_[t.on.index]->animation->tracks[t.track].target = Found(t.found, t.path, t.at, "animation target");
    return Finish(errors_.empty() ? std::move(scene_) : nullptr);
  }

  std::vector<std::string> errors_;

 private:
  void Error(const Where& w, const std::string& what) {
    errors_.push_back(std::string(w.file) + ":" + std::to_string(w.line) + ": error: " + what);
  }
  LoadResult Finish(std::unique_ptr<Scene> s) { return {std::move(s), std::move(errors_)}; }
  // The pack's bytes no longer give the objects they gave (they cannot: they are checked when mapped).
  LoadResult Unreadable() {
    errors_.push_back(d_.files.front().first + ": error: the scene's objects could not be read again");
    return Finish(nullptr);
  }

  // The object made from `proto`, with the copies of everything below it,
  // each in its place in the description's order.
  std::unique_ptr<Node> Copy(const Node& proto, Node* parent) {
    auto n = std::make_unique<Node>();
    static_cast<NodeData&>(*n) = proto;
    n->parent = parent;
    n->madeFrom = &proto;
    Made(*n);
    if (proto.animation) n->animation = std::make_unique<Animation>(*proto.animation);
    n->children.reserve(proto.children.size());
    for (auto& c : proto.children) n->children.push_back(Copy(*c, n.get()));
    return n;
  }

  // The instance's objects as noted when made, and where the scene's start looks.
  void Use(const Played& p) {
    made_ = p.made;
    scene_->texts = p.texts;
    scene_->shownBy = p.shownBy;
  }

  // Each object of a tree read for its instance alone (TakeObjects), with
  // its description's object, once one is needed: the objects read again,
  // in the same order.
  bool Link(Played& p) {
    const Node* objects = d_.Objects();
    if (!objects) return false;
    std::size_t i = 0;
    auto walk = [&](auto& self, const Node& proto) -> bool {
      if (i == p.made.size()) return false;
      p.made[i++]->madeFrom = &proto;
      for (auto& c : proto.children)
        if (!self(self, *c)) return false;
      return true;
    };
    return walk(walk, *objects) && i == p.made.size();
  }

  // The objects of an instance made from this description before: its tree
  // is the description's, play changed only what it touched, so only that
  // is set back (the rest is copied once, by Copy), and what this instance
  // binds anew is emptied first.
  bool SetBack(Played& p) {
    if (!p.made.empty() && !p.made.front()->madeFrom && !Link(p)) return false;
    for (Node* n : p.touched) {
      const Node& proto = *n->madeFrom;
      n->SetBackPlayed(proto);
      n->touched = false;
      if (!proto.animation) continue;
      const Animation& from = *proto.animation;
      Animation& a = *n->animation;
      a.time = from.time;
      a.fresh = from.fresh;
      a.finished = from.finished;
      a.generation = from.generation;
    }
    p.touched.clear();
    Use(p);
    for (auto& s : d_.controllers) made_[s.on.index]->extra.Edit().controllers.clear();
    for (auto& a : d_.actions) {
      Node& owner = *made_[a.on.index];
      (a.event < 0 ? owner.extra.Edit().tap : owner.animation->events[a.event].actions).clear();
    }
    // Targets are bound again below, as for a copy.
    return true;
  }

  // Noted in the description's order: a refused object only here, one in
  // the tree in the instance's record.
  void Made(Node& n) {
    if (inTree_) played_->Note(n);
    else made_.push_back(&n);
  }

  // This instance's object that the description found at `path`.
  Node* Found(std::size_t found, const std::string& path, const Where& at, const char* what) {
    Node* n = found == kNoObject ? nullptr : made_[found];
    if (!n) Error(at, std::string("no object at ") + path + (what[0] ? std::string(" (") + what + ")" : ""));
    return n;
  }

  void MakeControllers();
  void BindFields(const ControllerSpec& s, ControllerHost& host);
  void BindClips(const ControllerSpec& s, ControllerHost& host);
  void ResolveActions(const ActionsSpec& p);
  bool ResolveCall(const ActionSpec& s, Action& a);
  bool ResolvePlay(const ActionSpec& s, const Node* owner, Action& a);

  const SceneDescription& d_;
  const LoadOptions& options_;
  std::unique_ptr<Scene> scene_;
  std::vector<std::unique_ptr<Node>> rejected_;
  std::vector<Node*> made_;  // in the description's order
  bool inTree_ = true;
  Played* played_ = nullptr;  // a new instance's record, while its tree is copied
  std::map<const ControllerHost*, std::pair<SoundSet*, std::size_t>> clipLists_;
};

// Every controller object is made and bound before anything names it.
void Instance::MakeControllers() {
  for (auto& s : d_.controllers) {
    const ClassInfo* info = ClassRegistry::Instance().Find(s.cls);
    if (!info) {
      Error(s.at, "unknown class " + s.cls);
      continue;
    }
    Node* node = made_[s.on.index];
    auto host = std::make_unique<ControllerHost>();
    host->info = info;
    host->node = node;
    host->order = scene_->hosts.size();
    host->controller = info->create();
    Binder::Bind(*host->controller, host.get());
    BindFields(s, *host);
    if (s.clips) BindClips(s, *host);
    node->extra.Edit().controllers.push_back(host.get());
    if (info->onFrame) scene_->framed.push_back(host.get());
    scene_->hosts.push_back(std::move(host));
  }
}

void Instance::BindFields(const ControllerSpec& s, ControllerHost& host) {
  const ClassInfo* info = host.info;
  // A field names itself by its host and table entry: a scene has thousands,
  // and only an unbound one used ever spells its label out.
  for (auto& f : info->fields) {
    void* addr = f.address(*host.controller);
    if (f.kind == FieldKind::Object) Binder::Bind(*static_cast<SceneObject*>(addr), nullptr, &host, &f.name);
    if (f.kind == FieldKind::Rect) Binder::Bind(*static_cast<UiRect*>(addr), nullptr, &host, &f.name);
    // One given its clips is named with them, below.
    if (f.kind == FieldKind::Clips && !s.clips) Binder::Bind(*static_cast<SoundSet*>(addr), {}, host.Label());
  }
  for (auto& [name, ref] : s.fields) {
    const FieldInfo* f = info->FindField(name);
    if (!f) {
      Error(ref.at, "unknown field " + info->name + "." + name);
      continue;
    }
    if (f->kind == FieldKind::Clips) {
      Error(ref.at, info->name + "." + name + " is the clip list: give it with 'clips:'");
      continue;
    }
    Node* target = Found(ref.found, ref.path, ref.at, "");
    if (!target) continue;
    void* addr = f->address(*host.controller);
    if (f->kind == FieldKind::Object) {
      Binder::Bind(*static_cast<SceneObject*>(addr), target, &host, &f->name);
    } else if (!target->hasSize) {
      Error(ref.at, "field " + info->name + "." + name + " needs a UI element (an object with a size); " + ref.path +
                        " has none");
    } else {
      Binder::Bind(*static_cast<UiRect*>(addr), target, &host, &f->name);
    }
  }
}

void Instance::BindClips(const ControllerSpec& s, ControllerHost& host) {
  const ClassInfo* info = host.info;
  const FieldInfo* clipsField = nullptr;
  for (auto& f : info->fields)
    if (f.kind == FieldKind::Clips) clipsField = &f;
  if (!clipsField) {
    Error(s.clipsAt, info->name + " plays no sounds; it takes no 'clips'");
    return;
  }
  for (auto& c : *s.clips)
    if (!options_.clipNames.empty() && !options_.clipNames.count(c))
      Error(s.clipsAt, "unknown clip '" + c + "' (not in the sound catalogue)");
  if (s.clips->size() < clipsField->clipsNeeded)
    Error(s.clipsAt, info->name + " plays clip " + std::to_string(clipsField->clipsNeeded - 1) +
                         " but this list holds " + std::to_string(s.clips->size()) + " clip(s)");
  auto* sounds = static_cast<SoundSet*>(clipsField->address(*host.controller));
  Binder::Bind(*sounds, *s.clips, host.Label());
  clipLists_[&host] = {sounds, s.clips->size()};
}

void Instance::ResolveActions(const ActionsSpec& p) {
  Node* owner = made_[p.on.index];
  std::vector<Action>& dest = p.event < 0 ? owner->extra.Edit().tap : owner->animation->events[p.event].actions;
  for (auto& s : p.refs) {
    Action a;
    a.kind = s.kind;
    bool ok = false;
    if (s.kind == Action::Kind::Play) ok = ResolvePlay(s, owner, a);
    else if (s.kind == Action::Kind::Call) ok = ResolveCall(s, a);
    else if (s.kind == Action::Kind::NextTextScale) ok = true;
    else ok = (a.node = Found(s.found, s.path, s.at, "")) != nullptr;
    if (ok) dest.push_back(a);
  }
}

bool Instance::ResolveCall(const ActionSpec& s, Action& a) {
  const ClassInfo* info = ClassRegistry::Instance().Find(s.cls);
  if (!info) {
    Error(s.at, "unknown class " + s.cls);
    return false;
  }
  a.handler = info->FindHandler(s.handler);
  if (!a.handler) {
    Error(s.at, "unknown handler " + s.cls + "." + s.handler);
    return false;
  }
  if (!s.onPath.empty()) {
    Node* on = Found(s.found, s.onPath, s.at, "");
    if (!on) return false;
    a.target = scene_->FindHost(s.cls, on);
    if (!a.target) Error(s.at, "no " + s.cls + " is attached to " + s.onPath);
    return a.target != nullptr;
  }
  int count = 0;
  for (auto& h : scene_->hosts)
    if (h->info == info) {
      if (!a.target) a.target = h.get();
      ++count;
    }
  if (count == 0) {
    Error(s.at, "no " + s.cls + " in the scene for " + s.cls + "." + s.handler);
    return false;
  }
  if (count > 1) {
    Error(s.at, "the scene has " + std::to_string(count) + " " + s.cls + " objects; name one with " + s.cls + "." +
                    s.handler + "@PATH");
    return false;
  }
  return true;
}

// The nearest controller with a clip list, on the acting object or above it.
bool Instance::ResolvePlay(const ActionSpec& s, const Node* owner, Action& a) {
  for (const Node* n = owner; n; n = n->parent)
    for (ControllerHost* h : n->extra->controllers) {
      auto it = clipLists_.find(h);
      if (it == clipLists_.end()) continue;
      if (static_cast<std::size_t>(s.clip) >= it->second.second) {
        Error(s.at, "play: " + std::to_string(s.clip) + " but the clip list of " + h->Label() + " holds " +
                        std::to_string(it->second.second) + " clip(s)");
        return false;
      }
      a.sounds = it->second.first;
      a.clip = s.clip;
      return true;
    }
  Error(s.at, "play: " + std::to_string(s.clip) + " needs a controller with 'clips:' on " + owner->Path() +
                  " or above it");
  return false;
}

}  // namespace

LoadResult Instantiate(const SceneDescription& d, const LoadOptions& options, std::unique_ptr<Node> spare) {
  LoadOptions withCatalogue;
  std::vector<std::string> errors;
  if (!options.catalogue.empty()) {
    // Its errors come first: they may explain the unknown clips below.
    withCatalogue.clipNames = ReadClipNames(options.catalogue, &errors);
    withCatalogue.clipNames.insert(options.clipNames.begin(), options.clipNames.end());
  }
  errors.insert(errors.end(), d.errors.begin(), d.errors.end());
  Instance instance(d, options.catalogue.empty() ? options : withCatalogue);
  instance.errors_ = std::move(errors);
  return instance.Make(std::move(spare));
}

}  // namespace engine
