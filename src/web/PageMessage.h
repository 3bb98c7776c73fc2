#pragma once

#include <memory>
#include <optional>
#include <string_view>

namespace halvio {
class Session;
}

namespace halvio::web {

// A message the business web app posts to the program.
struct PageMessage {
    enum class Action { SignOut, MorningSettings, RemindersChanged, KeepAwake };
    Action action;
    // Only for KeepAwake: a missing or non-boolean "on" counts as off.
    bool on = false;

    friend bool operator==(const PageMessage&, const PageMessage&) = default;
};

// The message in a posted body (as JSON); nothing for a body that is not an object with a text
// "action" naming a known message, compared exactly.
std::optional<PageMessage> parsePageMessage(std::string_view json);

// Reads a posted body and starts its effect on a later turn; anything else is dropped silently.
void receivePageMessage(std::string_view json, std::weak_ptr<Session> session);

} // namespace halvio::web
