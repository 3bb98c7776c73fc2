#pragma once

#include "platform/Platform.h"

#include <memory>
#include <optional>
#include <string_view>

namespace halvio::web {

// Keeps the computer awake while the page talks with the assistant. The activity belongs to the
// process: it outlives sign-out and the page that asked, and ends only when asked or at exit.
class KeepAwake {
    struct Token {};

public:
    static constexpr std::string_view reason = "Talking with Zephy";

    static KeepAwake& shared();
    KeepAwake(Token, const Platform& platform);

    // On holds one activity however often it is asked; off ends it.
    void set(bool on);
    const std::optional<ProcessActivity::Token>& activity() const { return activity_; }

private:
    std::shared_ptr<ProcessActivity> activities_;
    std::optional<ProcessActivity::Token> activity_;
};

} // namespace halvio::web
