/*
 * Turns a JSON change into the fault, delay and path prefix in force, and reports them back as
 * JSON. One name table is read in both directions, so the fault state() reports can be handed back
 * to apply().
 */
#include "FaultSwitches.h"

#include <algorithm>
#include <array>
#include <utility>

namespace halvio::demo {

namespace {

constexpr std::array<std::pair<std::string_view, FaultSwitches::Fault>, 4> faultNames{{
    {"none", FaultSwitches::Fault::None},
    {"500", FaultSwitches::Fault::Fail},
    {"garbage", FaultSwitches::Fault::Garbage},
    {"refuse", FaultSwitches::Fault::Refuse},
}};

} // namespace

bool FaultSwitches::apply(const nlohmann::json& change, std::string& error) {
    if (!change.is_object()) {
        error = "expected a JSON object";
        return false;
    }
    // Changes gather in a copy, so an error leaves the live switches untouched: {"delayMs": 200,
    // "fault": "x"} fails and the delay stays as it was.
    FaultSwitches next = *this;
    for (const auto& [key, value] : change.items()) {
        if (key == "fault" && value.is_string()) {
            const auto found = std::find_if(faultNames.begin(), faultNames.end(), [&](const auto& entry) {
                return entry.first == value.get<std::string>();
            });
            if (found == faultNames.end()) {
                error = "fault must be none, 500, garbage or refuse";
                return false;
            }
            next.fault_ = found->second;
        } else if (key == "delayMs" && value.is_number_unsigned()) {
            // A negative number is not unsigned, so -5 falls through to the mistyped error.
            next.delay_ = std::chrono::milliseconds(value.get<std::uint64_t>());
        } else if (key == "paths" && value.is_string()) {
            next.pathPrefix_ = value.get<std::string>();
        } else if (key != "expire") {
            // "expire" passes with any value and changes no switch here.
            error = "unknown or mistyped switch: " + key;
            return false;
        }
    }
    *this = next;
    return true;
}

nlohmann::json FaultSwitches::state() const {
    std::string_view name = "none";
    for (const auto& [text, fault] : faultNames) {
        if (fault == fault_)
            name = text;
    }
    return {{"fault", name}, {"delayMs", delay_.count()}, {"paths", pathPrefix_}};
}

// An empty prefix matches every path outside /demo/. The match is plain text: "/api" also covers
// "/apiary".
bool FaultSwitches::appliesTo(std::string_view path) const {
    return !path.starts_with("/demo/") && path.starts_with(pathPrefix_);
}

} // namespace halvio::demo
