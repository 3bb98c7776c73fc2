/*
 * Picks between a module's build-tree folder and its installed one by testing, on path text alone,
 * whether the program lies inside the build tree. The second function feeds the running
 * executable's own path into the first.
 */
#include "web/BuiltOrInstalledFolder.h"

#include "platform/BuildSettings.h"

#include <algorithm>

namespace halvio::web {

std::filesystem::path builtOrInstalledFolder(const std::filesystem::path& program,
                                             const std::filesystem::path& buildTree,
                                             const std::filesystem::path& buildTreeFolder,
                                             const std::filesystem::path& installedFolder) {
    if (!program.is_absolute() || !buildTree.is_absolute())
        return installedFolder;
    const auto inside = program.lexically_normal().lexically_relative(buildTree.lexically_normal());
    // An empty result means no relation and "." the tree itself. For tree /b/tree, the program
    // /b/tree2/app gives ../tree2/app, so the ".." rules it out.
    const bool fromBuildTree = !inside.empty() && inside != "." &&
                               std::ranges::none_of(inside, [](const auto& part) { return part == ".."; });
    return fromBuildTree ? buildTreeFolder : installedFolder;
}

std::filesystem::path builtOrInstalledFolderOfThisProgram(const std::filesystem::path& buildTreeFolder,
                                                          const std::filesystem::path& installedFolder) {
    std::error_code error;
    // On failure the path comes back empty, hence not absolute, and the installed folder is used.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return builtOrInstalledFolder(program, std::string(build::buildTree), buildTreeFolder, installedFolder);
}

} // namespace halvio::web
