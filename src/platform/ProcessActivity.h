#pragma once

#include <cstdint>
#include <string>

namespace halvio {

// Keeps the computer and its display from sleeping for idleness while an activity is held.
class ProcessActivity {
public:
    using Token = std::uint32_t;
    static constexpr Token none = 0;

    virtual ~ProcessActivity() = default;
    // `none` when the desktop did not take the request: nothing is held then.
    virtual Token begin(std::string reason) = 0;
    virtual void end(Token token) = 0;
};

} // namespace halvio
