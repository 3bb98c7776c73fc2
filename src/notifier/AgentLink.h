#pragma once

#include <string>

namespace halvio::notifier {

// The program's side of the agent: after each change of the store it asks the agent to look
// again, and after an add it starts the agent when none runs, through the bus's activation file
// or else from `fallbackPath`. Fire and forget: nothing waits for the agent.
class AgentLink {
public:
    // An empty `fallbackPath` relies on the bus alone.
    explicit AgentLink(std::string fallbackPath);

    void storeChanged(bool startIfStopped) const;

private:
    std::string fallbackPath_;
};

} // namespace halvio::notifier
