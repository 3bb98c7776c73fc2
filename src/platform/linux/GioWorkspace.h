#pragma once

#include "platform/Workspace.h"

namespace halvio {

// Hands an address to the desktop's default application for its scheme, or for a file:// address
// to the default application of the file's type, as `xdg-open` would. GIO resolves the handler
// from the XDG MIME lists and desktop files; nothing here waits for the launch.
class GioWorkspace final : public Workspace {
public:
    void open(std::string address) override;
};

} // namespace halvio
