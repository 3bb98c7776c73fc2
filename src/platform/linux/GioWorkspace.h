#pragma once

#include "platform/Workspace.h"

#include <string>
#include <vector>

namespace halvio {

// Hands an address to the desktop's default application for its scheme, or for a file:// address
// to the default application of the file's type, as `xdg-open` would. GIO resolves the handler
// from the XDG MIME lists and desktop files; nothing here waits for the launch.
class GioWorkspace final : public Workspace {
public:
    // `keptFromLaunched`: environment variables set for this program's own use (its drawing
    // settings, say) that the applications it starts must not inherit.
    explicit GioWorkspace(std::vector<std::string> keptFromLaunched = {});
    void open(std::string address) override;

private:
    std::vector<std::string> keptFromLaunched_;
};

} // namespace halvio
