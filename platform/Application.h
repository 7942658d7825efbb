#pragma once

#include <string>

enum class RuntimePlatform { Desktop, Android };

namespace Application {
RuntimePlatform platform();
// Opens a web address in the system's browser (https only).
void OpenURL(const std::string& url);
// Ends the application at the end of the current frame.
void Quit();
}  // namespace Application
