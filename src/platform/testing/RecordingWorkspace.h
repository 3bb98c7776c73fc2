#pragma once

#include "platform/Workspace.h"

#include <string>
#include <vector>

namespace halvio::testing {

// Records every address handed to the desktop, in order.
class RecordingWorkspace final : public Workspace {
public:
    void open(std::string address) override { opened.push_back(std::move(address)); }
    std::vector<std::string> opened;
};

} // namespace halvio::testing
