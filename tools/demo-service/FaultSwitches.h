#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace halvio::demo {

// Faults the service can be switched into while it runs, for trying the program's failure paths.
class FaultSwitches {
public:
    enum class Fault {
        None,
        Fail,    // status 500 with a plain-text body, as a proxy would send
        Garbage, // status 200 with a body that is no JSON
        Refuse,  // the connection is closed without an answer
    };

    // Only the keys present change; an unknown key or value is an error (its text in `error`).
    bool apply(const nlohmann::json& change, std::string& error);
    nlohmann::json state() const;
    // Faults never touch the switches themselves, so they can always be turned off.
    bool appliesTo(std::string_view path) const;

    Fault fault() const { return fault_; }
    std::chrono::milliseconds delay() const { return delay_; }

private:
    Fault fault_ = Fault::None;
    std::chrono::milliseconds delay_{0};
    std::string pathPrefix_;
};

} // namespace halvio::demo
