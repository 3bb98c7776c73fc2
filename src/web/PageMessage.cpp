/*
 * Turns JSON posted by the page into one of four known actions and runs it on the main queue.
 * Parsing has no side effects and yields nothing for what it does not recognise; receiving parses
 * at once but posts the effect. The session is reached through a weak pointer, the other actions
 * through shared objects.
 */
#include "web/PageMessage.h"

#include "notifications/MorningSummary.h"
#include "notifications/Reminders.h"
#include "session/Session.h"
#include "web/KeepAwake.h"

#include <nlohmann/json.hpp>

namespace halvio::web {

std::optional<PageMessage> parsePageMessage(std::string_view json) {
    // With exceptions off, malformed text yields a discarded value, which is not an object, so the
    // next test rejects it.
    const auto body = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (!body.is_object())
        return std::nullopt;
    const auto action = body.find("action");
    if (action == body.end() || !action->is_string())
        return std::nullopt;
    const auto& name = action->get_ref<const std::string&>();
    if (name == "signOut")
        return PageMessage{PageMessage::Action::SignOut};
    if (name == "morningSettings")
        return PageMessage{PageMessage::Action::MorningSettings};
    if (name == "remindersChanged")
        return PageMessage{PageMessage::Action::RemindersChanged};
    if (name == "keepAwake") {
        // An "on" of 1 gives off, since a JSON number is not a boolean.
        const auto on = body.find("on");
        return PageMessage{PageMessage::Action::KeepAwake,
                           on != body.end() && on->is_boolean() && on->get<bool>()};
    }
    return std::nullopt;
}

void receivePageMessage(std::string_view json, std::weak_ptr<Session> session) {
    const auto message = parsePageMessage(json);
    if (!message)
        return;
    Platform::current().queue->post([message = *message, session = std::move(session)] {
        switch (message.action) {
        case PageMessage::Action::SignOut:
            // A session that ended before this turn leaves nothing to sign out.
            if (auto signedIn = session.lock())
                signedIn->askSignOut();
            break;
        case PageMessage::Action::MorningSettings:
            MorningSummary::shared().setShowSettings(true);
            break;
        case PageMessage::Action::RemindersChanged:
            Reminders::shared().changed();
            break;
        case PageMessage::Action::KeepAwake:
            KeepAwake::shared().set(message.on);
            break;
        }
    });
}

} // namespace halvio::web
