#pragma once
// What is at a path, in words, when it is not what the game wants there:
// the messages a person reads when a file or folder they named is wrong.

#include <string>

namespace engine {

// Empty when a regular file is there; else why not ("does not exist", "is a FIFO", ...).
std::string WhyNotAFile(const std::string& path);
// Empty when a folder is there; else why not.
std::string WhyNotAFolder(const std::string& path);
// The one check of the content folder, whether it comes from --content or
// --set content=: empty, or the message to print.
std::string CheckContentFolder(const std::string& path);

}  // namespace engine
