#pragma once

#include <string>

namespace base {

// The special folders the program asks for, by their classic identifiers.
enum class SpecialFolder : int {
    LocalAppData = 0x1C,  // per-user application data: the XDG data home here
    Personal = 0x05,      // the user's documents
};

// The folder's path without a trailing separator, or "" when it cannot be resolved.
std::string SpecialFolderPath(SpecialFolder folder);

}  // namespace base
