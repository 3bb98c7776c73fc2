#pragma once

#include <filesystem>

namespace halvio::web {

// Where the program's web process extension is: a program (or test) run from inside the build
// tree uses the one built there, any other the installed one. Only a path inside the tree counts,
// not one that merely starts with the same letters.
std::filesystem::path extensionFolderFor(const std::filesystem::path& program,
                                         const std::filesystem::path& buildTree,
                                         const std::filesystem::path& buildTreeFolder,
                                         const std::filesystem::path& installedFolder);

} // namespace halvio::web
