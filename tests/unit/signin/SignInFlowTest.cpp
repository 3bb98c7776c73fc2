/*
 * Drives the sign-in screen's flow from email to code to set-up, or by a pasted link, against a
 * fake HTTP service and a virtual clock. Requests and replies move only when the loop runs, so a
 * test sets the answer, calls the flow, runs the loop and then looks at step, note, focus and the
 * requests sent. Replies that say "not yet" make the flow ask again after a fixed wait, and tests
 * advance time through these waits. Links the flow obtains go to the shared Session, which accepts
 * or refuses them.
 */
#include "signin/SignInFlow.h"

#include "platform/BuildSettings.h"
#include "session/Session.h"
#include "support/FakePlatform.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using halvio::HttpRequest;
using halvio::HttpResponse;
using halvio::Session;
using halvio::SignInFlow;
using Step = SignInFlow::Step;
using Field = SignInFlow::Field;

namespace {

const std::string domain(halvio::build::serviceDomain);
// Already normalised, so the session's address can be compared with it directly.
const std::string goodLink = "https://acme." + domain + "/?key=abcdefghijklmnop";
const std::string offline(halvio::SignUpReply::offlineText);

class SignInFlowTest : public halvio::testing::PlatformTest {
protected:
    void SetUp() override {
        // The base comes first: it prepares the platform that the flow is created from.
        PlatformTest::SetUp();
        flow = SignInFlow::create(halvio::Platform::current());
    }

    // Every request gets this JSON body with status 200.
    void answerAll(std::string body) {
        // The body is captured by copy, because the handler is used long after this call has
        // returned. A later call replaces the answer for the requests that follow, including
        // repeats already being waited for.
        fakes.http->setHandler([body](const HttpRequest&) { return HttpResponse{200, {}, body}; });
    }
    void answerAllOffline() {
        // Fails in the transport, so the flow gets no reply at all, unlike a reply with an
        // unusable body.
        fakes.http->setHandler([](const HttpRequest&) { return halvio::TransportFailure::CannotConnect; });
    }
    // Names each request sent so far by the last part of its URL: one ending in "/code" gives
    // "code".
    std::vector<std::string> actions() const {
        std::vector<std::string> sent;
        for (const auto& s : fakes.http->sent())
            sent.push_back(s.request.url.substr(s.request.url.rfind('/') + 1));
        return sent;
    }
    // Send times in whole seconds since the virtual clock's start, which makes the spacing of
    // repeated requests exact.
    std::vector<long> secondsSent() const {
        std::vector<long> seconds;
        for (const auto& s : fakes.http->sent())
            seconds.push_back(std::chrono::duration_cast<std::chrono::seconds>(
                                  s.at - halvio::async::VirtualLoop::defaultStart)
                                  .count());
        return seconds;
    }
    // Needs at least one request sent, and one whose body is JSON.
    nlohmann::json lastBody() const { return nlohmann::json::parse(fakes.http->sent().back().request.body); }
    // Runs what is due now without moving the clock. Repeats that wait for a timer need advance()
    // or runAll().
    void run() { fakes.loop->runUntilIdle(); }

    // Email and code steps done: the service handed out a set-up token.
    void reachSetup() {
        flow->setEmail("owner@acme.co");
        answerAll(R"({"ok":true})");
        flow->sendCode();
        run();
        answerAll(R"({"ok":true,"newAccount":true,"setupToken":"tok-1"})");
        flow->setCode("123456");
        run();
        ASSERT_EQ(flow->step(), Step::Setup);
        flow->setBizName("Acme");
        flow->setOwnerName("Ann");
    }

    // Shared, because a running task also holds the flow and can outlive the test's own pointer.
    std::shared_ptr<SignInFlow> flow;
};

TEST_F(SignInFlowTest, EmailNeedsAnAtADotAndSixCharactersAfterNormalising) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"a@b.co", true},  {"a@b.c", false},   {"  A@B.CO \n", true}, {"ab.cd@", true},
        {"abcdef", false}, {"ab@cdef", false}, {"é@b.co", true},      {" \t@.  ", false}};
    for (const auto& [typed, ok] : cases) {
        flow->setEmail(typed);
        EXPECT_EQ(flow->emailOK(), ok) << typed;
    }
    flow->setEmail("  Ann@Example.COM \n");
    EXPECT_EQ(flow->normalisedEmail(), "ann@example.com");
}

TEST_F(SignInFlowTest, SendCodeSendsTheNormalisedEmailOnceAndMovesToTheCodeStep) {
    flow->setEmail(" Ann@Example.COM ");
    answerAll(R"({"ok":true})");
    flow->sendCode();
    flow->sendCode(); // same turn: busy
    EXPECT_TRUE(flow->busy());
    run();
    EXPECT_EQ(actions(), std::vector<std::string>{"code"});
    EXPECT_EQ(lastBody(), (nlohmann::json{{"email", "ann@example.com"}}));
    EXPECT_EQ(flow->step(), Step::Code);
    EXPECT_EQ(flow->focus(), Field::Code);
    EXPECT_FALSE(flow->busy());
    EXPECT_FALSE(flow->note());
}

TEST_F(SignInFlowTest, ANewCodeOnTheCodeStepLeavesFocusWhereItIs) {
    flow->setEmail("a@b.co");
    answerAll(R"({"ok":true})");
    flow->sendCode();
    run();
    ASSERT_EQ(flow->focus(), Field::Code);
    flow->setFocus(std::nullopt); // the user moved on to the links
    // The flow is already on the code step, so the reply does not move the focus as the first one
    // did.
    flow->sendNewCode();
    run();
    EXPECT_EQ(actions(), (std::vector<std::string>{"code", "code"}));
    EXPECT_EQ(flow->step(), Step::Code);
    EXPECT_EQ(flow->focus(), std::nullopt);
}

TEST_F(SignInFlowTest, SendCodeFailuresLeaveAnErrorNoteOnTheEmailStep) {
    // A missing error text, or one that is not text, gives the general message, and "yes" does not
    // count as true for ok. A body that is not JSON is treated like an unreachable service.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"ok":false,"error":"We couldn't send a code."})", "We couldn't send a code."},
        {R"({"ok":false})", "Something went wrong. Try again."},
        {R"({"ok":"yes","error":7})", "Something went wrong. Try again."},
        {"<html>502</html>", offline},
    };
    for (const auto& [body, note] : cases) {
        flow->setEmail("a@b.co");
        answerAll(body);
        flow->sendCode();
        run();
        EXPECT_EQ(flow->step(), Step::Email) << body;
        EXPECT_EQ(flow->note(), note) << body;
        EXPECT_TRUE(flow->noteIsError()) << body;
        // A flow still busy would ignore sendCode() in the next case.
        EXPECT_FALSE(flow->busy());
    }
}

TEST_F(SignInFlowTest, CodeInputKeepsSixNumeralsFormattedAndVerifiesThem) {
    struct Case {
        std::string typed;
        std::string shown;
        std::optional<std::string> verified;
    };
    // Anything but numerals is dropped, the first six are kept, and a space goes in once there is
    // a fourth. So "1a2b3c4d5e6" shows as "123 456" and is sent as "123456". Numerals of other
    // scripts are kept and sent as typed.
    const std::vector<Case> cases{
        {"12", "12", std::nullopt},
        {"123", "123", std::nullopt},
        {"1234", "123 4", std::nullopt},
        {"12\U0001F600 34", "123 4", std::nullopt},
        {"1a2b3c4d5e6", "123 456", "123456"},
        {"1234567890", "123 456", "123456"},
        {"\u0661\u0662\u0663\u0664\u0665\u0666", "\u0661\u0662\u0663 \u0664\u0665\u0666",
         "\u0661\u0662\u0663\u0664\u0665\u0666"},
    };
    // A refused code clears the input and ends the busy state, so each case starts afresh.
    answerAll(R"({"ok":false})");
    flow->setEmail("a@b.co");
    for (const auto& c : cases) {
        const auto before = fakes.http->sent().size();
        flow->setCode(c.typed);
        // Checked before run(), because the refusal that follows clears the input.
        EXPECT_EQ(flow->code(), c.shown) << c.typed;
        run();
        if (c.verified) {
            ASSERT_EQ(fakes.http->sent().size(), before + 1) << c.typed;
            // The value of canSetup is the text "true", not a JSON boolean.
            EXPECT_EQ(lastBody(),
                      (nlohmann::json{{"email", "a@b.co"}, {"code", *c.verified}, {"canSetup", "true"}}));
        } else {
            EXPECT_EQ(fakes.http->sent().size(), before) << c.typed;
        }
    }
}

TEST_F(SignInFlowTest, AcceptedLinkFromVerifySignsIn) {
    answerAll(R"({"ok":true,"link":")" + goodLink + R"("})");
    // The sixth numeral starts the verification by itself; no button and no earlier email step is
    // needed.
    flow->setCode("123456");
    run();
    EXPECT_EQ(Session::shared().appURL()->text(), goodLink);
    EXPECT_FALSE(flow->busy());
}

TEST_F(SignInFlowTest, NewAccountMovesToSetupWithItsToken) {
    // The number 1 counts as true for newAccount, and the new account takes precedence over the
    // link in the same reply.
    answerAll(R"({"ok":true,"newAccount":1,"setupToken":"tok-9","link":"https://not.ours/?key=x"})");
    flow->setCode("123456");
    run();
    EXPECT_EQ(flow->step(), Step::Setup);
    EXPECT_EQ(flow->focus(), Field::Biz);
    EXPECT_EQ(flow->setupToken(), "tok-9");
    EXPECT_FALSE(flow->note());
    EXPECT_FALSE(Session::shared().appURL());
}

TEST_F(SignInFlowTest, WrongCodeClearsTheInputAndHidesARefusedLink) {
    // The reply says ok, but its www link is one the session refuses, so the flow treats the code
    // as wrong.
    answerAll(R"({"ok":true,"link":"https://www.)" + domain + R"(/?key=abcdefghijklmnop"})");
    flow->setCode("123456");
    run();
    // Both the flow and the session now have something to say, and noteLine() gives the flow's own
    // note first.
    EXPECT_EQ(flow->noteLine(), "That code didn't work. Try again.");
    EXPECT_TRUE(flow->noteIsError());
    EXPECT_EQ(flow->code(), "");
    EXPECT_EQ(flow->focus(), Field::Code);
    EXPECT_EQ(Session::shared().message(), Session::refusalText());

    // An error text from the service replaces the standard note.
    answerAll(R"({"ok":false,"error":"That code has expired."})");
    flow->setCode("654321");
    run();
    EXPECT_EQ(flow->note(), "That code has expired.");
}

TEST_F(SignInFlowTest, PendingCodeIsCheckedEightMoreTimesEightSecondsApart) {
    answerAll(R"({"pending":true})");
    flow->setCode("123 456");
    run();
    EXPECT_EQ(flow->note(), "Checking\u2026 the code is on its way (about a minute).");
    EXPECT_FALSE(flow->noteIsError());
    EXPECT_TRUE(flow->busy());
    fakes.loop->advance(8s);
    // The pending replies at 0s and 8s have each started a wait, hence two. After eight such waits
    // the ninth reply, at 64s, is final and the count stays at 8.
    EXPECT_EQ(flow->pendingChecks(), 2);
    fakes.loop->runAll();

    EXPECT_EQ(secondsSent(), (std::vector<long>{0, 8, 16, 24, 32, 40, 48, 56, 64}));
    EXPECT_EQ(flow->pendingChecks(), 8);
    EXPECT_EQ(flow->note(), "That code didn't work. Try again.");
    EXPECT_TRUE(flow->noteIsError());
    EXPECT_EQ(flow->code(), "");
    EXPECT_FALSE(flow->busy());
}

TEST_F(SignInFlowTest, SendingANewCodeWhileAVerifyRunsOnlyClearsTheInput) {
    flow->setEmail("a@b.co");
    answerAll(R"({"pending":true})");
    flow->setCode("123456");
    run();
    // The flow is still busy with the verification, so no request for a code goes out.
    flow->sendNewCode();
    EXPECT_EQ(flow->code(), "");
    run();
    EXPECT_EQ(actions(), std::vector<std::string>{"verify"});
    fakes.loop->advance(8s); // the re-check reads the now empty input and stops
    EXPECT_EQ(actions(), std::vector<std::string>{"verify"});
    EXPECT_FALSE(flow->busy());
}

TEST_F(SignInFlowTest, EachMainButtonIsAllowedByItsOwnStepsInput) {
    flow->setEmail("a@b.c");
    EXPECT_FALSE(flow->mainActionAllowed());
    flow->setEmail("a@b.co");
    EXPECT_TRUE(flow->mainActionAllowed());

    flow->haveLinkInstead();
    // Only spaces and tabs are trimmed here, so a lone newline still counts as input, unlike in
    // the email field.
    const std::vector<std::pair<std::string, bool>> links{
        {"", false}, {" \t ", false}, {"\n", true}, {" x ", true}};
    for (const auto& [typed, allowed] : links) {
        flow->setLink(typed);
        EXPECT_EQ(flow->mainActionAllowed(), allowed) << typed;
    }
    // The main action depends on the step: here it tries the typed link, which the session
    // refuses, and on the email step below it asks for a code.
    flow->runMainAction();
    EXPECT_EQ(Session::shared().message(), Session::refusalText());

    flow->useEmailCodeInstead();
    answerAll(R"({"ok":true})");
    flow->runMainAction();
    run();
    ASSERT_EQ(flow->step(), Step::Code);
    flow->setCode("12345");
    EXPECT_FALSE(flow->mainActionAllowed());

    // Starts from the code step and goes through sending and verifying again to reach set-up.
    reachSetup();
    EXPECT_TRUE(flow->mainActionAllowed());
    flow->setOwnerName(" ");
    EXPECT_FALSE(flow->mainActionAllowed());
}

TEST_F(SignInFlowTest, SetupNeedsTwoLettersOrNumeralsAndAnOwner) {
    const std::vector<std::tuple<std::string, std::string, bool>> cases{
        {"A-", "Ann", false},         {"A1", "Ann", true},     {"\u00c5\u0301b", "Ann", true},
        {"Ab", " \t ", false},        {"Ab", "\nAnn\n", true}, {"\U0001F600\U0001F600", "Ann", false},
        {"\u0663\u0664", "Ann", true}};
    for (const auto& [business, owner, ok] : cases) {
        flow->setBizName(business);
        flow->setOwnerName(owner);
        EXPECT_EQ(flow->setupOK(), ok) << business << " / " << owner;
    }
}

TEST_F(SignInFlowTest, CreateSendsTheFormTrimmedAndASupportedTimeZone) {
    // A supported zone is sent as it is; the other two fall back to America/New_York.
    const std::vector<std::pair<std::string, std::string>> zones{{"America/Phoenix", "America/Phoenix"},
                                                                 {"Europe/Paris", "America/New_York"},
                                                                 {"Etc/UTC", "America/New_York"}};
    for (const auto& [system, sent] : zones) {
        fakes.loop->setZone(system);
        reachSetup();
        flow->setBizName(" \tAcme Plumbing\n ");
        flow->setOwnerName("  Ann Lee ");
        flow->setPhone(" 555 0100 ");
        flow->setTown(" Springfield ");
        answerAll(R"({"ok":true,"link":")" + goodLink + R"("})");
        flow->createBusiness();
        // Set by createBusiness() itself, before the loop has run and before there is a reply.
        EXPECT_EQ(flow->note(), "Setting up your business\u2026 this takes about a minute.");
        run();
        // Spaces and tabs are trimmed from the ends of the business name, so its newline stays
        // once the space after it has gone. The phone number is sent exactly as typed.
        EXPECT_EQ(lastBody(), (nlohmann::json{{"setupToken", "tok-1"},
                                              {"business", "Acme Plumbing\n"},
                                              {"owner", "Ann Lee"},
                                              {"phone", " 555 0100 "},
                                              {"city", "Springfield"},
                                              {"timezone", sent}}));
        EXPECT_EQ(Session::shared().appURL()->text(), goodLink);
        // The next zone must start signed out and with a new flow, or the address from this one
        // would satisfy the check above.
        Session::shared().signOut();
        flow = SignInFlow::create(halvio::Platform::current());
    }
}

TEST_F(SignInFlowTest, UnreachableServiceIsAskedFortyNineTimesFiveSecondsApart) {
    reachSetup();
    // Marks where the set-up requests begin, past those made by reachSetup().
    const auto firstCreate = fakes.http->sent().size();
    answerAllOffline();
    flow->createBusiness();
    run();
    // Failed requests at 0, 5 and so on up to 110s make 23 checks. The one at 115s makes 24, and
    // there the note changes.
    fakes.loop->advance(5s * 22);
    EXPECT_EQ(flow->setupChecks(), 23);
    EXPECT_EQ(flow->note(), "Setting up your business\u2026 this takes about a minute.");
    fakes.loop->advance(5s);
    EXPECT_EQ(flow->setupChecks(), 24);
    EXPECT_EQ(flow->note(), "Still setting up\u2026 almost there.");
    EXPECT_FALSE(flow->noteIsError());
    fakes.loop->runAll();

    const auto sent = secondsSent();
    std::vector<long> creates(sent.begin() + static_cast<long>(firstCreate), sent.end());
    // The first request and 48 repeats, so the last one goes out 240s after the first.
    ASSERT_EQ(creates.size(), 49u);
    for (std::size_t i = 0; i < creates.size(); ++i)
        EXPECT_EQ(creates[i] - creates[0], static_cast<long>(5 * i));
    EXPECT_EQ(flow->note(), offline);
    EXPECT_TRUE(flow->noteIsError());
    EXPECT_FALSE(flow->busy());
}

TEST_F(SignInFlowTest, FinalSetupReplies) {
    struct Case {
        std::string lastReply;
        Step step;
        std::optional<std::string> note;
    };
    const std::string takingLonger(SignInFlow::takingLonger);
    // A reply that stays pending is asked for until the attempts run out, and then its own error
    // text, if there is one, replaces the standard note. A reply with ok false ends the wait at
    // once. An expired one leads back to the email step, with a note only if the service sent a
    // text.
    const std::vector<Case> cases{
        {R"({"ok":true,"pending":true})", Step::Setup, takingLonger},
        {R"({"ok":true,"pending":true,"error":"Still baking."})", Step::Setup, "Still baking."},
        {R"({"ok":false,"error":"That name is taken."})", Step::Setup, "That name is taken."},
        {R"({"ok":false,"pending":true})", Step::Setup, takingLonger}, // refused at once, but says pending
        {R"({"ok":true,"link":"https://acme.example.com/?key=abcdefghijklmnop"})", Step::Setup,
         "Something went wrong. Try again."},
        {R"({"ok":false,"expired":true})", Step::Email, std::nullopt},
        {R"({"ok":false,"expired":true,"error":"Start again."})", Step::Email, "Start again."},
    };
    for (const auto& c : cases) {
        reachSetup();
        answerAll(c.lastReply);
        flow->createBusiness();
        fakes.loop->runAll();
        EXPECT_EQ(flow->step(), c.step) << c.lastReply;
        EXPECT_EQ(flow->note(), c.note) << c.lastReply;
        // Holds also for the expired reply that leaves no note.
        EXPECT_TRUE(flow->noteIsError()) << c.lastReply;
        EXPECT_FALSE(flow->busy()) << c.lastReply;
        if (c.step == Step::Email) {
            EXPECT_EQ(flow->setupToken(), "") << c.lastReply;
        }
        flow = SignInFlow::create(halvio::Platform::current());
    }
}

TEST_F(SignInFlowTest, ALinkTheSessionRefusesEndsTheSetupWaitAtOnce) {
    const std::string refused = R"("link":"https://acme.example.com/?key=abcdefghijklmnop")";
    // Pending or offline alone would mean asking again, but a refused link ends the wait after one
    // request. The pending flag still decides which note is shown.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"ok":true,"pending":true,)" + refused + "}", std::string(SignInFlow::takingLonger)},
        {R"({"ok":true,"offline":true,)" + refused + "}", "Something went wrong. Try again."},
    };
    for (const auto& [reply, note] : cases) {
        reachSetup();
        const auto before = fakes.http->sent().size();
        answerAll(reply);
        flow->createBusiness();
        fakes.loop->runAll();
        EXPECT_EQ(fakes.http->sent().size(), before + 1) << reply;
        EXPECT_EQ(flow->note(), note) << reply;
        EXPECT_TRUE(flow->noteIsError()) << reply;
        EXPECT_FALSE(flow->busy()) << reply;
        flow = SignInFlow::create(halvio::Platform::current());
    }
}

TEST_F(SignInFlowTest, LeavingTheSetupStepEndsThePollingAtTheNextNotReadyReply) {
    reachSetup();
    answerAll(R"({"ok":true,"pending":true})");
    flow->createBusiness();
    fakes.loop->advance(7s); // two requests out, waiting for the third
    const auto sentBefore = fakes.http->sent().size();
    // Drops the token and changes the step, but does not call back the repeat already waiting for
    // its timer.
    flow->useDifferentEmail();
    EXPECT_EQ(flow->setupToken(), "");
    fakes.loop->runAll();
    // The third request still goes out at 10s. Its pending reply finds the set-up step left, so no
    // fourth follows and no note appears.
    EXPECT_EQ(fakes.http->sent().size(), sentBefore + 1);
    EXPECT_FALSE(flow->busy());
    EXPECT_FALSE(flow->note());
    EXPECT_EQ(flow->step(), Step::Email);
}

TEST_F(SignInFlowTest, ALinkFromALateReplyStillSignsIn) {
    reachSetup();
    answerAll(R"({"ok":true,"pending":true})");
    flow->createBusiness();
    run();
    flow->useDifferentEmail();
    // Watches the flow's lifetime without prolonging it.
    std::weak_ptr<SignInFlow> screenGone = flow;
    flow.reset(); // the screen went away; the task keeps the flow alive
    EXPECT_FALSE(screenGone.expired());
    // The next repeat gets this answer and signs in, although the flow is back on the email step
    // and the screen no longer holds it.
    answerAll(R"({"ok":true,"link":")" + goodLink + R"("})");
    fakes.loop->runAll();
    EXPECT_EQ(Session::shared().appURL()->text(), goodLink);
    // Once the task has ended, its hold on the flow is gone too.
    EXPECT_TRUE(screenGone.expired());
}

TEST_F(SignInFlowTest, SmallLinksMoveBetweenSteps) {
    flow->shown();
    EXPECT_EQ(flow->focus(), Field::Email);
    flow->haveLinkInstead();
    EXPECT_EQ(flow->step(), Step::Link);
    EXPECT_EQ(flow->focus(), Field::Link);

    flow->setLink("  https://www." + domain + "/?key=abcdefghijklmnop ");
    flow->signInWithLink();
    // Here noteLine() gives the session's message, since the refusal of a typed link is recorded
    // there.
    EXPECT_EQ(flow->noteLine(), Session::refusalText());
    // A typed link is checked on the device, without asking the service.
    EXPECT_TRUE(fakes.http->sent().empty());

    flow->useEmailCodeInstead();
    EXPECT_EQ(flow->step(), Step::Email);
    // Changing the way to sign in also clears the session's message, so an old refusal does not
    // stay on the email step.
    EXPECT_FALSE(Session::shared().message());
    EXPECT_FALSE(flow->noteLine());

    flow->setEmail("a@b.co");
    answerAll(R"({"ok":true})");
    flow->sendCode();
    run();
    flow->setCode("12");
    // Leaves the code step and drops the half-typed code. The set-up tests go back with
    // useDifferentEmail() instead.
    flow->differentEmail();
    EXPECT_EQ(flow->step(), Step::Email);
    EXPECT_EQ(flow->focus(), Field::Email);
    EXPECT_EQ(flow->code(), "");

    flow->haveLinkInstead();
    flow->setLink(goodLink);
    flow->signInWithLink();
    EXPECT_EQ(Session::shared().appURL()->text(), goodLink);
}

} // namespace
