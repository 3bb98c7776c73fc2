/*
 * Looks for the agent relative to the running executable, on each call anew; an unreadable link or
 * a failed check falls through to the installed path.
 */
#include "notifier/AgentPath.h"

#include "notifier/NotifierBuildSettings.h"

#include <filesystem>

namespace halvio::notifier {

std::string agentPath() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        // /b/halvio gives /b/src/notifier/halvio-notifier.
        const auto buildTree = self.parent_path() / "src" / "notifier" / "halvio-notifier";
        if (std::filesystem::exists(buildTree, error))
            return buildTree.string();
    }
    return std::string(build::notifier::installedAgentPath);
}

} // namespace halvio::notifier
