#pragma once
// A scene made from its description: its objects copied, its controllers
// constructed and bound, what its taps, animations and fields name found.
// On the game's thread: controllers are made here.

#include "platform/core/Internal.h"

#include "platform/core/SceneDescription.h"
#include "platform/core/SceneLoader.h"

namespace engine {

// The description's errors come first (after the sound catalogue's), then
// those of what it names; the scene is null when there are any.
// `spare`: the objects of an earlier instance of this same description
// (Scene::giveBack), set back to the description's values instead of made
// anew: the same scene, without allocating its objects again.
LoadResult Instantiate(const SceneDescription& d, const LoadOptions& options, std::unique_ptr<Node> spare = nullptr);

}  // namespace engine
