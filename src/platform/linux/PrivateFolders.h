#pragma once

#include <filesystem>
#include <vector>

namespace halvio {

// The folders the program and its web engine write (settings, data, caches). The business
// address holds the sign-in key, and the engine's cache keeps copies of what it loaded.
std::vector<std::filesystem::path> programFolders();

// Makes `folder` (and any missing parent) and leaves it readable by the user alone, also when it
// was made before with wider access. False when that failed.
bool makePrivateFolder(const std::filesystem::path& folder);

} // namespace halvio
