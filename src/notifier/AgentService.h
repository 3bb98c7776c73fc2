#pragma once

#include <functional>

typedef struct _GDBusConnection GDBusConnection;

namespace halvio::notifier {

// The agent on the session bus: it owns the agent's well-known name, so that only one agent runs,
// and answers the program's Reload call after a change of the store.
class AgentService {
public:
    // `onOwnership(true)` once the name is ours; `onOwnership(false)` when another agent has it
    // or the bus went away. `onReload` for each Reload call.
    AgentService(GDBusConnection* bus, std::function<void()> onReload, std::function<void(bool)> onOwnership);
    ~AgentService();
    AgentService(const AgentService&) = delete;
    AgentService& operator=(const AgentService&) = delete;

    // False when the object could not be put on the bus.
    bool exported() const { return registration_ != 0; }

private:
    GDBusConnection* bus_;
    std::function<void()> onReload_;
    std::function<void(bool)> onOwnership_;
    unsigned registration_ = 0;
    unsigned ownership_ = 0;
};

} // namespace halvio::notifier
