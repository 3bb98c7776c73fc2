#pragma once

#include "web/ScriptTarget.h"

#include <string>
#include <vector>

namespace halvio::testing {

// Stands in for the main web view: records the scripts run in its page and its reloads.
class RecordingPage final : public web::ScriptTarget {
public:
    void evaluate(const std::string& script) override { scripts.push_back(script); }
    void reload() override { ++reloads; }

    std::vector<std::string> scripts;
    int reloads = 0;
};

} // namespace halvio::testing
