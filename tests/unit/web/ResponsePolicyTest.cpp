/*
 * Checks whether a response is shown, downloaded, handed off or answered by signing out. Rows are
 * built by mainFrame or subFrame, some wrapped in attachment, and one parameterized test compares
 * the verdict of decideResponse with the row's own. Together they fix an order for the main frame:
 * another host is settled first, then a 401 from the business, then content that is an attachment
 * or cannot be shown. In a sub-frame only that last question changes the verdict.
 */
#include "web/ResponsePolicy.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using halvio::web::NavigationResponse;
using halvio::web::ResponseVerdict;

// This policy takes a single host, not a list, so otherSubdomainInMainFrame expects a hand-off
// although it belongs to the same parent domain.
constexpr std::string_view business = "acme.halvio.example";

// As the row's name goes into the test name, it has to be unique here and free of spaces and
// punctuation.
struct ResponseCase {
    const char* name;
    NavigationResponse response;
    ResponseVerdict verdict;
};

void PrintTo(const ResponseCase& c, std::ostream* out) {
    *out << c.name;
}

// A status of nullopt stands for content that came without an HTTP status, as in the data, blob
// and about rows. canShow says whether the engine can display the type.
NavigationResponse mainFrame(std::string address, std::optional<int> status, bool canShow = true) {
    return {std::move(address), true, status, canShow};
}
NavigationResponse subFrame(std::string address, std::optional<int> status, bool canShow = true) {
    return {std::move(address), false, status, canShow};
}
// The two frame builders leave this flag at its default, so a row is an attachment only when
// wrapped in this call. The response is taken by value and handed back changed.
NavigationResponse attachment(NavigationResponse response) {
    response.attachment = true;
    return response;
}

class ResponseCases : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(ResponseCases, DecidesWhatBecomesOfTheResponse) {
    EXPECT_EQ(halvio::web::decideResponse(GetParam().response, business), GetParam().verdict);
}

// The overlapping rows pin the precedence. A 401 from example.com expects CancelAndHandOff, not a
// sign-out; a 401 from the business expects CancelAndSignOut even for an attachment or a type that
// cannot show. Only 401 signs out: 403, 404 and 500 are shown as pages. The host is compared
// without regard to case, and http counts like https.
INSTANTIATE_TEST_SUITE_P(
    Responses, ResponseCases,
    ::testing::Values(
        ResponseCase{"page", mainFrame("https://acme.halvio.example/", 200), ResponseVerdict::Allow},
        ResponseCase{"keyRefused", mainFrame("https://acme.halvio.example/", 401),
                     ResponseVerdict::CancelAndSignOut},
        ResponseCase{"keyRefusedOverHttpInCapitals", mainFrame("http://ACME.halvio.example/", 401),
                     ResponseVerdict::CancelAndSignOut},
        ResponseCase{"keyRefusedEvenForATypeThatCannotShow",
                     mainFrame("https://acme.halvio.example/", 401, false),
                     ResponseVerdict::CancelAndSignOut},
        ResponseCase{"refusedInSubFrameIsShown", subFrame("https://acme.halvio.example/w", 401),
                     ResponseVerdict::Allow},
        ResponseCase{"forbiddenIsShown", mainFrame("https://acme.halvio.example/", 403),
                     ResponseVerdict::Allow},
        ResponseCase{"notFoundIsShown", mainFrame("https://acme.halvio.example/", 404),
                     ResponseVerdict::Allow},
        ResponseCase{"serverErrorIsShown", mainFrame("https://acme.halvio.example/", 500),
                     ResponseVerdict::Allow},
        ResponseCase{"typeThatCannotShow", mainFrame("https://acme.halvio.example/q.zip", 200, false),
                     ResponseVerdict::Download},
        ResponseCase{"typeThatCannotShowInSubFrame", subFrame("https://files.example.com/q.zip", 200, false),
                     ResponseVerdict::Download},
        ResponseCase{"inPageContent", mainFrame("data:text/html,<p>quote</p>", std::nullopt),
                     ResponseVerdict::Allow},
        ResponseCase{"inPageContentThatCannotShow",
                     mainFrame("blob:https://acme.halvio.example/1", std::nullopt, false),
                     ResponseVerdict::Download},
        ResponseCase{"aboutPage", mainFrame("about:blank", std::nullopt), ResponseVerdict::Allow},
        // The engine could not tell the frame when it asked; the main frame's page of another
        // host leaves now, and another site's 401 is not the business refusing the key.
        ResponseCase{"otherHostInMainFrame", mainFrame("https://example.com/", 200),
                     ResponseVerdict::CancelAndHandOff},
        ResponseCase{"otherSubdomainInMainFrame", mainFrame("https://globex.halvio.example/", 200),
                     ResponseVerdict::CancelAndHandOff},
        ResponseCase{"otherHostRefusingInMainFrame", mainFrame("https://example.com/", 401),
                     ResponseVerdict::CancelAndHandOff},
        ResponseCase{"otherHostDownloadInMainFrame", mainFrame("https://example.com/a.zip", 200, false),
                     ResponseVerdict::CancelAndHandOff},
        ResponseCase{"otherHostInSubFrame", subFrame("https://maps.example.com/embed", 200),
                     ResponseVerdict::Allow},
        ResponseCase{"attachmentThatCouldShow",
                     attachment(mainFrame("https://acme.halvio.example/q.pdf", 200)),
                     ResponseVerdict::Download},
        ResponseCase{"attachmentInSubFrame", attachment(subFrame("https://acme.halvio.example/q.pdf", 200)),
                     ResponseVerdict::Download},
        ResponseCase{"attachmentRefusingTheKey",
                     attachment(mainFrame("https://acme.halvio.example/q.pdf", 401)),
                     ResponseVerdict::CancelAndSignOut},
        ResponseCase{"attachmentOfAnotherHostInMainFrame",
                     attachment(mainFrame("https://example.com/q.pdf", 200)),
                     ResponseVerdict::CancelAndHandOff}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
