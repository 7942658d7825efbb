#pragma once
// The game's debug log. Lines go out exactly as given.

#include <string>

namespace Debug {
void Log(const std::string& line);
}
