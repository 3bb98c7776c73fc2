#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvio::notifier {

// The agent's autostart entry in the user's own folder, `<config>/autostart/<app id>.Notifier.desktop`:
// the agent then starts at login only for someone who signed in on this computer, never for
// every user of it.
class AgentAutostart {
public:
    // The entry that starts the agent at `agentPath`; nothing for a path an entry cannot name
    // (not absolute, not UTF-8, or holding a control character or a '%').
    static std::optional<std::string> entryText(std::string_view agentPath);

    // The entry in the user's configuration folder (XDG_CONFIG_HOME).
    static AgentAutostart forThisUser(std::string agentPath);
    AgentAutostart(std::string configFolder, std::string agentPath);

    const std::string& path() const { return path_; }

    // Writes or replaces the entry; false, with a warning, when that failed.
    bool write() const;
    // Removes the entry when there is one; false, with a warning, when that failed.
    bool remove() const;

private:
    std::string folder_;
    std::string path_;
    std::string agentPath_;
};

} // namespace halvio::notifier
