// Messages the business web app posts to the program through its page bridge.

#include "FuzzCheck.h"
#include "FuzzPlatform.h"
#include "notifications/MorningSummary.h"
#include "platform/BuildSettings.h"
#include "session/Session.h"
#include "web/PageMessage.h"

#include <nlohmann/json.hpp>

using halvio::fuzz::require;
using halvio::web::PageMessage;

namespace {

using Action = PageMessage::Action;

// The known messages by their names on the page.
constexpr std::pair<std::string_view, Action> known[] = {{"signOut", Action::SignOut},
                                                         {"morningSettings", Action::MorningSettings},
                                                         {"remindersChanged", Action::RemindersChanged},
                                                         {"keepAwake", Action::KeepAwake}};

// Turns an action back into its page name, so the table serves both directions. An action outside
// the table fails the check.
std::string_view nameOf(Action action) {
    for (const auto& [name, value] : known)
        if (value == action)
            return name;
    require(false, "a message is one of the known actions");
    return {};
}

// Reads the body a second time, straight from the JSON, and compares that reading with the
// parser's result.
void checkParsed(std::string_view json, const std::optional<PageMessage>& message) {
    // Without exceptions, broken JSON becomes a discarded value. That is no object either, so it
    // takes the same path as `[]` or `7` and must be dropped.
    const auto body = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    const auto action = body.is_object() ? body.find("action") : body.end();
    const bool named = body.is_object() && action != body.end() && action->is_string();
    // The names in the table differ, so the count is 0 or 1: {"action":"reload"} gives 0 and must
    // yield no message, {"action":"signOut"} gives 1.
    std::size_t matches = 0;
    for (const auto& [name, value] : known)
        matches += named && action->get<std::string>() == name ? 1 : 0;
    require(message.has_value() == (matches == 1), "a body names one known action or is dropped");
    if (!message)
        return;
    // A message present here means one name matched, so `action` points at a string and can be
    // read.
    require(action->get<std::string>() == nameOf(message->action), "the action named is the one read");
    const auto on = body.find("on");
    // The comparison is with the JSON boolean, so 1 or "true" leaves `on` false, and so does
    // {"action":"signOut","on":true}.
    require(message->on == (message->action == Action::KeepAwake && on != body.end() && *on == true),
            "only keepAwake with a true \"on\" is on");
    // Posted again in its plainest form, the message reads the same.
    nlohmann::json plain{{"action", nameOf(message->action)}};
    if (message->on)
        plain["on"] = true;
    // `on` is written only when true, since a missing one reads as false. Other members of the
    // original body fall away without changing the message.
    require(halvio::web::parsePageMessage(plain.dump()) == message, "a message reads back the same");
}

// The message's effect, and no other, once the program has received it.
void checkEffect(std::string_view json, const std::optional<PageMessage>& message) {
    // New fakes for each message, so that requests and holds counted below come from this one
    // alone.
    halvio::fuzz::FuzzPlatform fakes;
    auto& session = halvio::Session::shared();
    require(session.signIn("https://acme." + std::string(halvio::build::serviceDomain) +
                           "/?key=abcdefghijklmnop"),
            "the signed-in link is a link");
    // The raw text goes in, not the parsed message, so this path does its own parsing and must
    // come to the same result.
    halvio::web::receivePageMessage(json, session.weak_from_this());
    // Past the reminders' debounce, so that a refresh it asked for has been sent.
    fakes.loop->advance(std::chrono::seconds{2});
    // An empty optional equals no action, so for a dropped message each comparison below demands
    // that its effect is absent.
    const auto action = message ? std::optional<Action>(message->action) : std::nullopt;
    require(session.confirmingSignOut() == (action == Action::SignOut), "signOut asks to sign out");
    require(halvio::MorningSummary::shared().showSettings() == (action == Action::MorningSettings),
            "morningSettings opens the settings");
    // Counts every request sent since the fakes were made, so signing in must not have sent one
    // either.
    const bool fetched = !fakes.http->sent().empty();
    require(fetched == (action == Action::RemindersChanged), "remindersChanged refreshes the reminders");
    if (fetched)
        require(fakes.http->sent().front().request.url.find("/api/reminders") != std::string::npos,
                "the refresh reads the reminder feed");
    // `message` is followed only when the action is KeepAwake, which implies that there is a
    // message. A keepAwake without a true "on" must leave nothing held.
    require(fakes.processActivity->held.size() == (action == Action::KeepAwake && message->on ? 1u : 0u),
            "keepAwake holds the computer awake only when on");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = halvio::fuzz::text(data, size);
    const auto message = halvio::web::parsePageMessage(json);
    checkParsed(json, message);
    checkEffect(json, message);
    return 0;
}
