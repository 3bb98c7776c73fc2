/*
 * Checks the JSON messages a page posts to the program, at two levels. The parameterised cases
 * hand text straight to parsePageMessage and compare the optional result. The dispatch tests send
 * text through receivePageMessage with a weak reference to the session, then drive the fake event
 * loop and look at the session, the morning summary, the HTTP fake and the process activity fake.
 * Effects land on a later turn of the loop, so a test has to run the loop before it can see them.
 */
#include "web/PageMessage.h"

#include "notifications/MorningSummary.h"
#include "platform/BuildSettings.h"
#include "session/Session.h"
#include "support/FakePlatform.h"
#include "web/KeepAwake.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace std::chrono_literals;
using halvio::Session;
using halvio::web::PageMessage;
using Action = PageMessage::Action;

namespace {

struct ParseCase {
    const char* name;
    std::string body;
    std::optional<PageMessage> message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase; without it a failure prints the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class PageMessageParsing : public ::testing::TestWithParam<ParseCase> {};

// Comparing the optionals as a whole covers both outcomes: a refused body has to give nullopt, not
// a message with default values.
TEST_P(PageMessageParsing, ReadsOnlyTheKnownMessages) {
    EXPECT_EQ(halvio::web::parsePageMessage(GetParam().body), GetParam().message);
}

// The rows treat the two keys differently. A wrong "on" does not spoil the message: a missing key,
// "true" as text, 1 and null all read as false, and true needs the JSON boolean. A wrong "action"
// refuses the whole body: it must be a string in the top-level object, spelled with exact
// capitals. The names become part of the test names, so they must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Bodies, PageMessageParsing,
    ::testing::Values(
        ParseCase{"signOut", R"({"action":"signOut"})", PageMessage{Action::SignOut}},
        ParseCase{"morningSettings", R"({"action":"morningSettings"})", PageMessage{Action::MorningSettings}},
        ParseCase{"otherKeysIgnored", R"({"id":7,"action":"remindersChanged","on":true})",
                  PageMessage{Action::RemindersChanged}},
        ParseCase{"keepAwakeOn", R"({"action":"keepAwake","on":true})", PageMessage{Action::KeepAwake, true}},
        ParseCase{"keepAwakeOff", R"({"action":"keepAwake","on":false})",
                  PageMessage{Action::KeepAwake, false}},
        ParseCase{"keepAwakeWithoutOnIsOff", R"({"action":"keepAwake"})",
                  PageMessage{Action::KeepAwake, false}},
        ParseCase{"keepAwakeTextOnIsOff", R"({"action":"keepAwake","on":"true"})",
                  PageMessage{Action::KeepAwake, false}},
        ParseCase{"keepAwakeNumberOnIsOff", R"({"action":"keepAwake","on":1})",
                  PageMessage{Action::KeepAwake, false}},
        ParseCase{"keepAwakeNullOnIsOff", R"({"action":"keepAwake","on":null})",
                  PageMessage{Action::KeepAwake, false}},
        ParseCase{"plainString", R"("remindersChanged")", std::nullopt},
        ParseCase{"array", R"([{"action":"signOut"}])", std::nullopt},
        ParseCase{"null", "null", std::nullopt}, ParseCase{"notJson", "{action: signOut}", std::nullopt},
        ParseCase{"empty", "", std::nullopt}, ParseCase{"noAction", R"({"on":true})", std::nullopt},
        ParseCase{"actionNotText", R"({"action":["signOut"]})", std::nullopt},
        ParseCase{"actionNumber", R"({"action":1})", std::nullopt},
        ParseCase{"wrongCase", R"({"action":"SignOut"})", std::nullopt},
        ParseCase{"wrongCaseKeepAwake", R"({"action":"keepawake","on":true})", std::nullopt},
        ParseCase{"unknownAction", R"({"action":"reload"})", std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

class PageMessageDispatch : public halvio::testing::PlatformTest {
protected:
    // Gives a live pointer only while a shared_ptr owns the session, as weak_from_this does not
    // keep the object itself alive.
    std::weak_ptr<Session> session() { return Session::shared().weak_from_this(); }
    void post(std::string_view body) { halvio::web::receivePageMessage(body, session()); }
    // Posts and also runs the loop, so the effect is visible on return; a test that wants to see
    // the state before the turn calls post itself. An empty optional leaves the "on" key out of
    // the body, which differs from sending false.
    void keepAwake(std::optional<bool> on) {
        post(on ? std::string(R"({"action":"keepAwake","on":)") + (*on ? "true" : "false") + "}"
                : std::string(R"({"action":"keepAwake"})"));
        fakes.loop->runUntilIdle();
    }
    // The host follows the service domain of the build, so the tests hold whichever domain is
    // configured.
    const std::string link =
        "https://acme." + std::string(halvio::build::serviceDomain) + "/?key=abcdefghijklmnop";
};

TEST_F(PageMessageDispatch, SignOutOnlyAsksForConfirmationWhileSignedIn) {
    auto& signedIn = Session::shared();
    ASSERT_TRUE(signedIn.signIn(link));
    post(R"({"action":"signOut"})");
    EXPECT_FALSE(signedIn.confirmingSignOut()) << "the effect lands on a later turn";
    fakes.loop->runUntilIdle();
    EXPECT_TRUE(signedIn.confirmingSignOut());
    // Asking gives nothing up yet: the address and the stored credential are still there, and no
    // request reached the website data.
    EXPECT_EQ(signedIn.appURL()->text(), link);
    EXPECT_TRUE(fakes.secrets->lookup(halvio::build::keychainService, Session::credentialAccount));
    EXPECT_EQ(fakes.websiteData->requests(), 0u);
}

TEST_F(PageMessageDispatch, SignOutWhileSignedOutOrWithoutSessionDoesNothing) {
    // No sign-in came before, so there is nothing to confirm and no message to show either.
    post(R"({"action":"signOut"})");
    fakes.loop->runUntilIdle();
    EXPECT_FALSE(Session::shared().confirmingSignOut());
    EXPECT_FALSE(Session::shared().message());

    // An empty weak pointer stands for a session that is already gone; the shared one must not be
    // used in its place.
    halvio::web::receivePageMessage(R"({"action":"signOut"})", std::weak_ptr<Session>{});
    fakes.loop->runUntilIdle();
    EXPECT_FALSE(Session::shared().confirmingSignOut());
}

TEST_F(PageMessageDispatch, MorningSettingsOpensTheSettingsOnALaterTurn) {
    post(R"({"action":"morningSettings"})");
    EXPECT_FALSE(halvio::MorningSummary::shared().showSettings());
    fakes.loop->runUntilIdle();
    EXPECT_TRUE(halvio::MorningSummary::shared().showSettings());
}

TEST_F(PageMessageDispatch, RemindersChangedRefetchesAfterTheQuietPeriod) {
    storeLink(link);
    fakes.http->replyJson(200, R"({"timezone":"UTC","items":[]})");
    const auto start = fakes.loop->now();
    post(R"({"action":"remindersChanged"})");
    // Idle turns are not enough here, since the fetch waits for a quiet period; runAll carries the
    // fake clock through it.
    fakes.loop->runAll();
    ASSERT_EQ(fakes.http->sent().size(), 1u);
    EXPECT_NE(fakes.http->sent()[0].request.url.find("/api/reminders"), std::string::npos);
    // The fake clock allows an exact comparison: the one request leaves 1500 ms after the message,
    // no sooner and no later.
    EXPECT_EQ(fakes.http->sent()[0].at - start, 1500ms);
}

TEST_F(PageMessageDispatch, MalformedMessagesHaveNoEffect) {
    ASSERT_TRUE(Session::shared().signIn(link));
    // Near misses of valid bodies: a bare string where an object is needed, and three actions that
    // differ from the real ones only in capitals.
    for (const char* body : {R"("remindersChanged")", R"({"action":"MorningSettings"})",
                             R"({"action":"signout"})", R"({"action":"keepawake","on":true})"})
        post(body);
    // Running all timers, not just the ready turns, would also bring out a delayed refetch.
    fakes.loop->runAll();
    EXPECT_TRUE(fakes.http->sent().empty());
    EXPECT_FALSE(halvio::MorningSummary::shared().showSettings());
    EXPECT_FALSE(Session::shared().confirmingSignOut());
    EXPECT_TRUE(fakes.processActivity->reasons.empty());
}

TEST_F(PageMessageDispatch, KeepAwakeHoldsOneActivityUntilTurnedOff) {
    post(R"({"action":"keepAwake","on":true})");
    EXPECT_TRUE(fakes.processActivity->reasons.empty()) << "the effect lands on a later turn";
    fakes.loop->runUntilIdle();
    // A second "on" while the activity is held must not ask for another, which is why one reason
    // and one held activity are expected after two messages.
    keepAwake(true);
    EXPECT_EQ(fakes.processActivity->reasons, std::vector<std::string>{"Talking with Zephy"});
    EXPECT_EQ(fakes.processActivity->held.size(), 1u);

    // A message without the "on" key counts as off, so it ends the activity just as false would.
    keepAwake(std::nullopt);
    EXPECT_TRUE(fakes.processActivity->held.empty());
    EXPECT_EQ(fakes.processActivity->ended.size(), 1u);
    EXPECT_FALSE(halvio::web::KeepAwake::shared().activity());

    keepAwake(false);
    EXPECT_EQ(fakes.processActivity->ended.size(), 1u) << "nothing left to end";
    EXPECT_EQ(fakes.processActivity->reasons.size(), 1u);
}

TEST_F(PageMessageDispatch, KeepAwakeOffWithoutActivityDoesNothing) {
    keepAwake(false);
    EXPECT_TRUE(fakes.processActivity->reasons.empty());
    EXPECT_TRUE(fakes.processActivity->ended.empty());
}

TEST_F(PageMessageDispatch, ARefusedActivityIsNotHeldAndIsAskedForAgain) {
    fakes.processActivity->refuse = true;
    keepAwake(true);
    EXPECT_FALSE(halvio::web::KeepAwake::shared().activity());
    keepAwake(false);
    EXPECT_TRUE(fakes.processActivity->ended.empty()) << "no token of the desktop's to end";

    fakes.processActivity->refuse = false;
    keepAwake(true);
    // The refused request is recorded as a reason too, so two reasons stand beside one held
    // activity: the first was refused, the second granted.
    EXPECT_EQ(fakes.processActivity->reasons.size(), 2u);
    EXPECT_EQ(fakes.processActivity->held.size(), 1u);
}

} // namespace
