#pragma once

#include <string>

namespace SceneManager {
// Loads the named scene at the end of the current frame.
void LoadScene(const std::string& name);
}
