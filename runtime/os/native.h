#pragma once
// Helpers shared by the file modules of rt_os; not for other layers.

#include <string>
#include <string_view>

namespace rt::os {

// Sets the last error for a failed system call on `nativePath`: a missing
// entry is 3 (path not found) when its folder is missing too, else 2.
void FailWithErrno(int errnoValue, const std::string& nativePath);

std::string JoinPath(const std::string& folder, const std::string& component);

// The folder part of a native path ("." for a bare name) and its last component.
std::string FolderOf(const std::string& nativePath);
std::string LastComponent(const std::string& nativePath);

// True when a name holds "*" or "?".
bool HasWildcard(std::string_view name);

}  // namespace rt::os
