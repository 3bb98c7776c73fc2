/*
 * Checks the layout and answers of a page's script dialogs, and the guard that keeps a page from
 * flooding the user with dialogs or prints. Layouts and answers are tested as plain functions. The
 * guard is driven through a sequence of calls with times passed in, so each expectation depends on
 * the calls before it and no test has to wait.
 */
#include "web/ScriptDialog.h"

#include "web/ScriptDialogGuard.h"

#include <gtest/gtest.h>

namespace {

using halvio::web::answerFor;
using halvio::web::layoutFor;
using halvio::web::ScriptDialogAnswer;
using halvio::web::ScriptDialogKind;

using Buttons = std::vector<std::string>;

TEST(ScriptDialog, FixedButtonsAndAFieldOnlyForPrompts) {
    // The default text is dropped for an alert, so the missing field is decided by the kind and
    // not by what was passed.
    const auto alert = layoutFor(ScriptDialogKind::Alert, "Saved", "ignored");
    EXPECT_EQ(alert.message, "Saved");
    EXPECT_EQ(alert.buttons, Buttons{"OK"});
    EXPECT_EQ(alert.field, std::nullopt);

    const auto confirm = layoutFor(ScriptDialogKind::Confirm, "Delete the quote?", std::nullopt);
    EXPECT_EQ(confirm.buttons, (Buttons{"OK", "Cancel"}));
    EXPECT_EQ(confirm.field, std::nullopt);

    const auto prompt = layoutFor(ScriptDialogKind::Prompt, "Name?", "Ann");
    EXPECT_EQ(prompt.buttons, (Buttons{"OK", "Cancel"}));
    EXPECT_EQ(prompt.field, "Ann");
    EXPECT_EQ(layoutFor(ScriptDialogKind::Prompt, "Name?", std::nullopt).field, "") << "an empty field";
}

TEST(ScriptDialog, OnlyTheFirstButtonConfirms) {
    // chosen is the index of a button in the layout, 0 for OK, and nullopt means that none was
    // chosen. Each row is given the text "typed", yet only a confirmed prompt may return it.
    const struct {
        ScriptDialogKind kind;
        std::optional<std::size_t> chosen;
        ScriptDialogAnswer answer;
    } cases[] = {
        {ScriptDialogKind::Confirm, 0, {true, std::nullopt}},
        {ScriptDialogKind::Confirm, 1, {false, std::nullopt}},
        {ScriptDialogKind::Confirm, std::nullopt, {false, std::nullopt}},
        {ScriptDialogKind::Prompt, 0, {true, "typed"}},
        {ScriptDialogKind::Prompt, 1, {false, std::nullopt}},
        {ScriptDialogKind::Prompt, std::nullopt, {false, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(answerFor(c.kind, c.chosen, "typed"), c.answer)
            << static_cast<int>(c.kind) << " chosen " << c.chosen.value_or(99);
    // JavaScript's prompt() returns an empty string for a blank confirmed field and null when
    // cancelled, so the two must stay distinct.
    EXPECT_EQ(answerFor(ScriptDialogKind::Prompt, 0, ""), (ScriptDialogAnswer{true, ""}))
        << "empty, not null";
}

TEST(ScriptDialogGuard, ADialogSoonAfterTheLastOffersToStopAndAStopLastsUntilThePageLoadsAgain) {
    using namespace std::chrono_literals;
    halvio::web::ScriptDialogGuard guard;
    const halvio::web::ScriptDialogGuard::TimePoint start{1'000'000s};

    EXPECT_FALSE(guard.offersStop(start)) << "a page's first dialog is a plain one";
    guard.answered(start + 1s, false);
    EXPECT_TRUE(guard.offersStop(start + 2s));
    // The burst is counted from the last answer, at start + 1s, and excludes its end: one
    // millisecond before it the offer is made, exactly at it no longer.
    EXPECT_TRUE(guard.offersStop(start + 1s + halvio::web::ScriptDialogGuard::burst - 1ms));
    EXPECT_FALSE(guard.offersStop(start + 1s + halvio::web::ScriptDialogGuard::burst))
        << "after a pause the page asks as it did at first";
    EXPECT_TRUE(guard.offersStop(start)) << "a clock set back is no pause";

    guard.answered(start + 2s, false);
    EXPECT_FALSE(guard.stopped()) << "declining to stop lets the page go on";
    guard.answered(start + 3s, true);
    EXPECT_TRUE(guard.stopped());
    // An answer without a stop must not overwrite the earlier one.
    guard.answered(start + 60s, false);
    EXPECT_TRUE(guard.stopped()) << "only a new page lifts a stop";

    guard.pageLoaded();
    EXPECT_FALSE(guard.stopped());
    // The last answer was one second before this, well within a burst, so loading a page must also
    // forget that time.
    EXPECT_FALSE(guard.offersStop(start + 61s));
}

TEST(ScriptDialogGuard, APrintSoonAfterTheLastOrFromAStoppedPageIsNotShown) {
    using namespace std::chrono_literals;
    using halvio::web::ScriptDialogGuard;
    ScriptDialogGuard guard;
    const ScriptDialogGuard::TimePoint start{1'000'000s};

    EXPECT_TRUE(guard.allowsPrint(start));
    guard.printed(start);
    EXPECT_FALSE(guard.allowsPrint(start + ScriptDialogGuard::burst - 1ms)) << "print() in a loop";
    EXPECT_FALSE(guard.allowsPrint(start - 1s)) << "a clock set back is no pause";
    EXPECT_TRUE(guard.allowsPrint(start + ScriptDialogGuard::burst));
    guard.pageLoaded();
    // Without pageLoaded this would be refused, as the last print was only one second earlier.
    EXPECT_TRUE(guard.allowsPrint(start + 1s)) << "a new page prints at once";

    guard.answered(start + 2s, true);
    EXPECT_FALSE(guard.allowsPrint(start + 60s)) << "a page stopped from dialogs prints none either";
}

} // namespace
