#pragma once

#include <filesystem>

namespace halvio::web {

// Where one of the program's own modules is (its web process extension, its web engine side): a
// program (or test) run from inside the build tree uses the one built there, any other the
// installed one. Only a path inside the tree counts,
// not one that merely starts with the same letters.
std::filesystem::path builtOrInstalledFolder(const std::filesystem::path& program,
                                             const std::filesystem::path& buildTree,
                                             const std::filesystem::path& buildTreeFolder,
                                             const std::filesystem::path& installedFolder);

// The same for the running program, in this build's tree.
std::filesystem::path builtOrInstalledFolderOfThisProgram(const std::filesystem::path& buildTreeFolder,
                                                          const std::filesystem::path& installedFolder);

} // namespace halvio::web
