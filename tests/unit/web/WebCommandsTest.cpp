/*
 * Checks how a named action reaches the page's halvioAppAction function. scriptFor wraps the name
 * in a script; action runs it at once if the page is ready, or else keeps the name in queued until
 * pageFinished finds a live view. The tests work on the shared WebCommands and own the
 * RecordingPage it points to, so dropping that page makes the view go away.
 */
#include "web/WebCommands.h"

#include "support/FakePlatform.h"
#include "unit/web/RecordingPage.h"

#include <gtest/gtest.h>

using halvio::web::WebCommands;

namespace {

std::string talk() {
    return WebCommands::scriptFor("talk");
}

TEST(WebCommandsScript, CallsThePageFunctionWithTheNameAsAStringLiteral) {
    // The part before && lets the script do nothing on a page that does not define the function,
    // where a plain call would throw.
    EXPECT_EQ(talk(), R"(window.halvioAppAction && window.halvioAppAction("talk"))");
    // The name must stay inside its quotes, whatever it holds. Bytes that are not valid UTF-8,
    // such as \xff, become the replacement character.
    const struct {
        std::string name;
        std::string literal;
    } cases[] = {
        {"it's", R"("it's")"},
        {R"(a"); alert(1); (")", R"("a\"); alert(1); (\"")"},
        {R"(back\slash)", R"("back\\slash")"},
        {"line\nbreak", R"("line\nbreak")"},
        // Line and paragraph separators end a line in older script grammars.
        {"\u2028\u2029", R"("\u2028\u2029")"},
        {"\xff", R"("\ufffd")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebCommands::scriptFor(c.name),
                  "window.halvioAppAction && window.halvioAppAction(" + c.literal + ")")
            << c.name;
}

class WebCommandsTest : public halvio::testing::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        commands().webView = page;
    }
    static WebCommands& commands() { return WebCommands::shared(); }
    std::shared_ptr<halvio::testing::RecordingPage> page = std::make_shared<halvio::testing::RecordingPage>();
};

TEST_F(WebCommandsTest, AReadyPageGetsTheActionAtOnce) {
    commands().pageReady = true;
    commands().action("talk");
    EXPECT_EQ(page->scripts, std::vector<std::string>{talk()});
    EXPECT_FALSE(commands().queued);
}

TEST_F(WebCommandsTest, OnlyTheLastActionWaitsAndItIsDeliveredOnce) {
    // The page is not marked ready here, so neither action can run; the queue has one place and
    // "talk" replaces "first".
    commands().action("first");
    commands().action("talk");
    EXPECT_TRUE(page->scripts.empty());
    EXPECT_EQ(commands().queued, "talk");

    commands().pageFinished();
    EXPECT_TRUE(commands().pageReady);
    EXPECT_EQ(page->scripts, std::vector<std::string>{talk()});
    EXPECT_FALSE(commands().queued);

    commands().pageFinished();
    EXPECT_EQ(page->scripts.size(), 1u);
}

TEST_F(WebCommandsTest, WithTheViewGoneTheActionWaitsForTheNextView) {
    // Being ready is not enough without a live view, so the action has to be queued all the same.
    commands().pageReady = true;
    page.reset();
    commands().action("talk");
    EXPECT_EQ(commands().queued, "talk");

    commands().pageFinished();
    EXPECT_EQ(commands().queued, "talk") << "still nowhere to deliver it";

    auto next = std::make_shared<halvio::testing::RecordingPage>();
    commands().webView = next;
    commands().pageReady = false;
    commands().pageFinished();
    EXPECT_EQ(next->scripts, std::vector<std::string>{talk()});
    EXPECT_FALSE(commands().queued);
}

} // namespace
