#include "session/Session.h"

#include "notifications/Notifications.h"
#include "platform/BuildSettings.h"
#include "support/FakePlatform.h"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using halvio::Session;
using halvio::Url;

namespace {

// Sixteen characters, the shortest key a sign-in link may have.
const std::string key = "abcdefghijklmnop";
const std::string domain(halvio::build::serviceDomain);
std::string linkFor(const std::string& business, const std::string& businessKey = key) {
    return "https://" + business + "." + domain + "/?key=" + businessKey;
}
Url handOff(const std::string& link) {
    return *Url::parse("halvio://signin?link=" + boost::urls::encode(link, boost::urls::unreserved_chars));
}
// The tests tell requests apart by identifier; the content and the trigger are filler.
halvio::NotificationRequest request(std::string identifier) {
    return {std::move(identifier),
            {"title", "", "body", true, "thread"},
            halvio::CalendarTrigger{2026, 3, 3, 8, 0}};
}

class SessionTest : public halvio::testing::PlatformTest {
protected:
    // Reads the secret store directly, past the session, to show what would be there at the next
    // start.
    std::optional<std::string> storedLink() const {
        return fakes.secrets->lookup(halvio::build::keychainService, Session::credentialAccount);
    }
    void store(const std::string& text) {
        fakes.secrets->add(halvio::build::keychainService, Session::credentialAccount, "Halvio sign-in",
                           text);
    }
    // The reference is to the shared session and must not be used after Platform::install() has
    // dropped that session.
    Session& signedIn(const std::string& link) {
        auto& session = Session::shared();
        EXPECT_TRUE(session.signIn(link));
        return session;
    }
};

TEST_F(SessionTest, StartsSignedOutWithoutAStoredLink) {
    auto& session = Session::shared();
    EXPECT_FALSE(session.appURL());
    EXPECT_FALSE(session.message());
    EXPECT_FALSE(session.pendingSwitch());
    EXPECT_FALSE(session.confirmingSignOut());
}

TEST_F(SessionTest, StartRestoresAnyStoredAddressWithoutCheckingItAgain) {
    store("https://old-style.example/path?x=1");
    // This address is outside the service domain and has no key, so signIn() would refuse it. A
    // stored address needs only to parse.
    EXPECT_EQ(Session::shared().appURL()->text(), "https://old-style.example/path?x=1");
}

TEST_F(SessionTest, StartLeavesAStoredTextThatIsNoAddressInPlace) {
    store("not an address");
    EXPECT_FALSE(Session::shared().appURL());
    // The unreadable text is left in the store, although the session starts signed out.
    EXPECT_EQ(storedLink(), "not an address");
}

TEST_F(SessionTest, SignInStoresTheNormalisedLinkAndOpensIt) {
    auto& session = Session::shared();
    session.setMessage("Signed out.");
    int changes = 0;
    // Connected after setMessage(), so that change is not counted.
    session.onChange().connect([&] { ++changes; });
    // Covers the steps of normalising together: the padding, the path /x and the fragment #f go,
    // and the host becomes lower case.
    EXPECT_TRUE(session.signIn("  https://ACME." + domain + "/x?key=" + key + "#f\n"));
    EXPECT_EQ(session.appURL()->text(), linkFor("acme"));
    EXPECT_EQ(storedLink(), linkFor("acme"));
    EXPECT_FALSE(session.message());
    EXPECT_EQ(changes, 2); // message, then address
}

TEST_F(SessionTest, RefusedLinkSetsTheMessageAndChangesNothingElse) {
    auto& session = signedIn(linkFor("acme"));
    // The key is long enough; the link is refused because www does not count as a business.
    EXPECT_FALSE(session.signIn("https://www." + domain + "/?key=" + key));
    EXPECT_EQ(session.message(), "That isn't a Halvio sign-in link. It looks like https://yourbusiness." +
                                     domain + "/?key=\u2026 and comes in your welcome message.");
    EXPECT_EQ(session.appURL()->text(), linkFor("acme"));
    EXPECT_EQ(storedLink(), linkFor("acme"));
}

TEST_F(SessionTest, FailedSaveStillSignsInForThisRun) {
    // The link cannot be stored, yet signIn() must still return true, which signedIn() checks. The
    // address then lives in memory alone.
    fakes.secrets->setFailing(true);
    auto& session = signedIn(linkFor("acme"));
    EXPECT_EQ(session.appURL()->text(), linkFor("acme"));
}

TEST_F(SessionTest, HandOffWhileSignedOutSignsInOrShowsTheRefusal) {
    auto& session = Session::shared();
    session.handle(handOff("https://acme." + domain + "/?key=short"));
    EXPECT_EQ(session.message(), Session::refusalText());
    EXPECT_FALSE(session.appURL());

    session.handle(handOff(linkFor("acme")));
    EXPECT_EQ(session.appURL()->text(), linkFor("acme"));
    EXPECT_FALSE(session.message());
}

TEST_F(SessionTest, HandOffWithAnEmptyLinkIsRefusedWhileSignedOut) {
    auto& session = Session::shared();
    // The link parameter is present but empty, which counts as a bad link and gets the refusal.
    // Without the equals sign, as in the last address of the next test, the hand-off is ignored.
    session.handle(*Url::parse("halvio://signin?link="));
    EXPECT_EQ(session.message(), Session::refusalText());
}

TEST_F(SessionTest, HandOffAddressesThatAreNotOursAreIgnored) {
    auto& session = Session::shared();
    const std::string encoded = boost::urls::encode(linkFor("acme"), boost::urls::unreserved_chars);
    // Each address misses the expected form in one way: scheme, case of the scheme, case of the
    // host, another host, no query, another parameter name, and a link parameter with no value.
    // The session is signed out, so one taken by mistake would show as an address or a message.
    for (const std::string& address : std::vector<std::string>{
             "https://signin?link=" + encoded, "HALVIO://signin?link=" + encoded,
             "halvio://SignIn?link=" + encoded, "halvio://open?link=" + encoded, "halvio://signin",
             "halvio://signin?url=" + encoded, "halvio://signin?link"}) {
        session.handle(*Url::parse(address));
        EXPECT_FALSE(session.appURL()) << address;
        EXPECT_FALSE(session.message()) << address;
    }
}

TEST_F(SessionTest, HandOffWhileSignedIn) {
    struct Case {
        const char* name;
        std::string link;
        std::string appURL;                  // after
        std::optional<std::string> switchTo; // pending after
    };
    const std::vector<Case> cases{
        {"same link: nothing", linkFor("acme"), linkFor("acme"), std::nullopt},
        {"same business, new key: at once", linkFor("acme", "ponmlkjihgfedcba"),
         linkFor("acme", "ponmlkjihgfedcba"), std::nullopt},
        {"other business: asks", linkFor("globex"), linkFor("acme"), linkFor("globex")},
        {"bad link: silently ignored", "https://acme." + domain + "/?key=short", linkFor("acme"),
         std::nullopt},
    };
    for (const auto& c : cases) {
        // A new store and a new install give each case its own session. Otherwise the changed key
        // or the pending switch of one case would carry over into the next. The store must be
        // replaced before ports() is called, so that the new one is installed.
        fakes.secrets = std::make_shared<halvio::testing::MemorySecretStore>();
        halvio::Platform::install(fakes.ports());
        auto& session = signedIn(linkFor("acme"));
        session.handle(handOff(c.link));
        EXPECT_EQ(session.appURL()->text(), c.appURL) << c.name;
        EXPECT_EQ(storedLink(), c.appURL) << c.name;
        // Turns the pending address into optional text, so that "none pending" and a wrong address
        // are both caught by one comparison.
        EXPECT_EQ(session.pendingSwitch() ? std::optional<std::string>(session.pendingSwitch()->text())
                                          : std::nullopt,
                  c.switchTo)
            << c.name;
        EXPECT_FALSE(session.message()) << c.name;
    }
}

TEST_F(SessionTest, AskSignOutOnlyWhileSignedIn) {
    auto& session = Session::shared();
    session.askSignOut();
    EXPECT_FALSE(session.confirmingSignOut());
    session.signIn(linkFor("acme"));
    session.askSignOut();
    EXPECT_TRUE(session.confirmingSignOut());
}

TEST_F(SessionTest, SignOutClearsEverythingTheBusinessLeftBehind) {
    auto& session = signedIn(linkFor("acme"));
    fakes.defaults->setBytes("morning.cache", "{}");
    fakes.defaults->setBytes("reminders.cache", "{}");
    fakes.defaults->setBoolean("morning.enabled", false);
    for (const auto* id : {"morning-2026-03-03", "reminder-7@2026-03-03T10:00", "preview-morning"})
        fakes.notifications->seed(request(id));
    session.setConfirmingSignOut(true);

    session.signOut("Your sign-in has expired.");

    // Everything but the notification clean-up has happened before signOut returns.
    EXPECT_FALSE(session.appURL());
    EXPECT_EQ(session.message(), "Your sign-in has expired.");
    EXPECT_EQ(storedLink(), std::nullopt);
    EXPECT_FALSE(fakes.defaults->contains("morning.cache"));
    EXPECT_FALSE(fakes.defaults->contains("reminders.cache"));
    EXPECT_EQ(fakes.defaults->boolean("morning.enabled"), false) << "settings survive sign-out";
    EXPECT_EQ(fakes.websiteData->requests(), 1u);
    // The notification clean-up is queued on the loop, so the three requests are still there until
    // it runs.
    EXPECT_EQ(fakes.notifications->pending().size(), 3u);
    EXPECT_TRUE(session.confirmingSignOut()) << "the root view closes its own confirmation";

    fakes.loop->runUntilIdle();
    // The morning- and reminder- requests are gone. The preview stays, although its identifier
    // contains the word morning.
    EXPECT_EQ(fakes.notifications->pendingIdentifiers(), std::vector<std::string>{"preview-morning"});
}

TEST_F(SessionTest, SignOutWithoutReasonClearsTheMessage) {
    auto& session = Session::shared();
    // A refused link leaves a message behind, which signOut() without a reason must clear, even
    // though nobody is signed in.
    session.signIn("nonsense");
    session.signOut();
    EXPECT_FALSE(session.message());
}

TEST_F(SessionTest, CompletionRunsOnALaterTurnAfterWebsiteDataIsGone) {
    auto& session = signedIn(linkFor("acme"));
    bool done = false;
    session.signOut(std::nullopt, [&] { done = true; });
    // The loop has nothing left to run, but the removal of website data finishes only when
    // completeNext() is called.
    fakes.loop->runUntilIdle();
    EXPECT_FALSE(done) << "website data not yet removed";
    fakes.websiteData->completeNext();
    EXPECT_FALSE(done) << "queued, not called inside the engine's callback";
    fakes.loop->runUntilIdle();
    EXPECT_TRUE(done);
}

TEST_F(SessionTest, ConfirmSwitchSignsInToTheNewBusinessOnlyAfterTheOldDataIsGone) {
    auto& session = signedIn(linkFor("acme"));
    session.handle(handOff(linkFor("globex")));
    ASSERT_TRUE(session.pendingSwitch());

    // Works as a sign-out followed by a sign-in: the pending switch, the address and the stored
    // link go at once, and the new link waits in the completion.
    session.confirmSwitch();
    EXPECT_FALSE(session.pendingSwitch());
    EXPECT_FALSE(session.appURL());
    EXPECT_EQ(storedLink(), std::nullopt);
    // Shows that the sign-in waits for the website data and not merely for the next turn of the
    // loop.
    fakes.loop->runUntilIdle();
    EXPECT_FALSE(session.appURL());

    fakes.websiteData->completeNext();
    fakes.loop->runUntilIdle();
    EXPECT_EQ(session.appURL()->text(), linkFor("globex"));
    EXPECT_EQ(storedLink(), linkFor("globex"));
}

TEST_F(SessionTest, ConfirmSwitchWithNothingPendingDoesNothing) {
    auto& session = signedIn(linkFor("acme"));
    session.confirmSwitch();
    EXPECT_EQ(session.appURL()->text(), linkFor("acme"));
    // No removal was requested, so no sign-out was started either.
    EXPECT_EQ(fakes.websiteData->requests(), 0u);
}

TEST_F(SessionTest, ASwitchOutlivedByItsSessionDoesNothingWhenTheDataIsGone) {
    auto& session = signedIn(linkFor("acme"));
    session.handle(handOff(linkFor("globex")));
    session.confirmSwitch();
    auto websiteData = fakes.websiteData;
    auto loop = fakes.loop;
    halvio::Platform::install({}); // drops the shared session
    websiteData->completeNext();
    loop->runUntilIdle();
    // The old link went at confirmSwitch(), and the late completion must not store the new one for
    // a session that no longer exists.
    EXPECT_EQ(fakes.secrets->lookup(halvio::build::keychainService, Session::credentialAccount),
              std::nullopt);
}

} // namespace
