/*
 * Checks which outgoing requests the web view sends, diverts or cancels, and which pages are kept
 * off the disk. Rows built with secure, plain and redirected feed one parameterized test, which
 * compares the verdict of decideRequest with the row's own. The main-frame table expects pages of
 * other hosts to leave the view, while the table of frames and resources expects Send throughout.
 * Separate tests cover an empty host list and keepOffDisk.
 */
#include "web/RequestPolicy.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using halvio::web::OutgoingRequest;
using halvio::web::RequestVerdict;

// Hosts are matched whole: the rows otherHostOfTheSameSite and lookalikeHost share text with the
// first entry and still expect Divert.
const std::vector<std::string> businesses = {"acme.halvio.example", "globex.halvio.example"};
const std::string page = "https://acme.halvio.example/jobs";

// The name becomes part of the GoogleTest test name, so it must be unique within its table and
// hold no spaces or punctuation.
struct RequestCase {
    const char* name;
    OutgoingRequest request;
    RequestVerdict verdict;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RequestCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const RequestCase& c, std::ostream* out) {
    *out << c.name;
}

std::string nameOf(const ::testing::TestParamInfo<RequestCase>& info) {
    return info.param.name;
}

// A request to a trusted address, which carries its destination.
OutgoingRequest secure(std::string address, std::string destination, std::string pageAddress = page) {
    // The values follow the field order of OutgoingRequest. The destination is set even when it is
    // an empty string, which is a different input from the nullopt that plain passes.
    return {std::move(address), std::move(destination), std::move(pageAddress), std::nullopt};
}
// A request to a plain http address, which carries none.
OutgoingRequest plain(std::string address, std::string pageAddress) {
    // With no destination, the page address has to tell the main frame apart: plainHttpOtherHost
    // passes the same address twice and expects Divert, while plainHttpImageOfOtherHost passes a
    // different page and expects Send.
    return {std::move(address), std::nullopt, std::move(pageAddress), std::nullopt};
}
OutgoingRequest redirected(OutgoingRequest request, std::string from) {
    request.redirectedFrom = std::move(from);
    return request;
}

class RequestCases : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestCases, SendsDivertsOrCancels) {
    EXPECT_EQ(halvio::web::decideRequest(GetParam().request, businesses), GetParam().verdict);
}

// A redirect changes the verdict only when it leaves the business: redirectToOtherHost expects
// CancelAndReport, redirectWithinTheBusiness expects Send. In plainHttpRedirectToOtherHost the
// request's address differs from the page's, but the page's equals the redirect's source, which
// marks it as the main frame. Pages without a host, such as about:blank, are sent.
INSTANTIATE_TEST_SUITE_P(
    MainFrame, RequestCases,
    ::testing::Values(
        RequestCase{"businessPage", secure("https://acme.halvio.example/jobs", "document"),
                    RequestVerdict::Send},
        RequestCase{"businessInCapitals", secure("https://ACME.halvio.example/", "document"),
                    RequestVerdict::Send},
        RequestCase{"anotherOpenBusiness", secure("https://globex.halvio.example/", "document"),
                    RequestVerdict::Send},
        RequestCase{"businessWithRawCharacters", secure("https://acme.halvio.example/a|b?q={x}", "document"),
                    RequestVerdict::Send},
        RequestCase{"otherHost", secure("https://pay.example.com/checkout", "document"),
                    RequestVerdict::Divert},
        RequestCase{"otherHostOfTheSameSite", secure("https://halvio.example/", "document"),
                    RequestVerdict::Divert},
        RequestCase{"lookalikeHost", secure("https://acme.halvio.example.evil.test/", "document"),
                    RequestVerdict::Divert},
        RequestCase{"plainHttpOtherHost",
                    plain("http://pay.example.com/checkout", "http://pay.example.com/checkout"),
                    RequestVerdict::Divert},
        RequestCase{"plainHttpOtherHostWithFragment",
                    plain("http://pay.example.com/a#part", "http://pay.example.com/a#part"),
                    RequestVerdict::Divert},
        RequestCase{
            "redirectToOtherHost",
            redirected(secure("https://pay.example.com/", "document", "https://acme.halvio.example/away"),
                       "https://acme.halvio.example/away"),
            RequestVerdict::CancelAndReport},
        RequestCase{"plainHttpRedirectToOtherHost",
                    redirected(plain("http://pay.example.com/", "https://acme.halvio.example/away"),
                               "https://acme.halvio.example/away"),
                    RequestVerdict::CancelAndReport},
        RequestCase{
            "redirectWithinTheBusiness",
            redirected(secure("https://acme.halvio.example/b", "document", "https://acme.halvio.example/a"),
                       "https://acme.halvio.example/a"),
            RequestVerdict::Send},
        RequestCase{"aboutBlank", secure("about:blank", "document"), RequestVerdict::Send},
        RequestCase{"dataPage", plain("data:text/html,<p>hi</p>", "data:text/html,<p>hi</p>"),
                    RequestVerdict::Send}),
    nameOf);

// In plainHttpFrameRedirected the redirect's source is not the page's address, so it counts as a
// frame and is sent. An empty page address matches no request either, so that row expects Send
// too.
INSTANTIATE_TEST_SUITE_P(
    FramesAndResources, RequestCases,
    ::testing::Values(
        RequestCase{"otherHostFrame", secure("https://maps.example.com/embed", "iframe"),
                    RequestVerdict::Send},
        RequestCase{"otherHostFrameRedirected",
                    redirected(secure("https://maps.example.com/b", "iframe"), "https://maps.example.com/a"),
                    RequestVerdict::Send},
        RequestCase{"otherHostImage", secure("https://cdn.example.com/a.png", "image"), RequestVerdict::Send},
        RequestCase{"otherHostScript", secure("https://cdn.example.com/a.js", "script"),
                    RequestVerdict::Send},
        RequestCase{"otherHostFetch", secure("https://api.example.com/x", "empty"), RequestVerdict::Send},
        RequestCase{"emptyDestination", secure("https://api.example.com/x", ""), RequestVerdict::Send},
        RequestCase{"plainHttpFrameOfOtherHost", plain("http://maps.example.com/embed", page),
                    RequestVerdict::Send},
        RequestCase{"plainHttpImageOfOtherHost", plain("http://cdn.example.com/a.png", page),
                    RequestVerdict::Send},
        RequestCase{"plainHttpFrameRedirected",
                    redirected(plain("http://maps.example.com/b", page), "https://acme.halvio.example/frame"),
                    RequestVerdict::Send},
        RequestCase{"plainHttpBeforeThePageHasAnAddress", plain("http://cdn.example.com/a.png", ""),
                    RequestVerdict::Send}),
    nameOf);

// An empty list switches the policy off instead of making every host foreign: a document request
// to this host expects Divert when businesses is passed.
TEST(RequestPolicy, WithoutBusinessHostsEveryRequestIsSent) {
    EXPECT_EQ(halvio::web::decideRequest(secure("https://pay.example.com/", "document"), {}),
              RequestVerdict::Send);
}

} // namespace

namespace {

TEST(RequestPolicy, OnlyTheMainFramesPageOpenedWithItsKeyStaysOffTheDisk) {
    using halvio::web::keepOffDisk;
    // Used as a document, an iframe and an image, so that those rows show the destination deciding
    // even though the key is in each address.
    const std::string opened = "https://acme.halvio.example/?key=abcdefghijklmnop";
    struct Case {
        const char* what;
        OutgoingRequest request;
        bool offDisk;
    };
    // The query item must be named exactly "key". A plain text search would wrongly accept "keys"
    // and "monkey", and a test for a non-empty value would miss "?key". Text that is no address
    // gives false.
    const Case cases[] = {
        {"the business page with its key", secure(opened, "document", opened), true},
        {"a key with no value is still a key", secure("https://acme.halvio.example/?key", "document"), true},
        {"over plain http, told by the page's address",
         plain("http://acme.halvio.example/?key=x", "http://acme.halvio.example/?key=x"), true},
        {"another page of the business", secure("https://acme.halvio.example/jobs", "document"), false},
        {"a key in a frame's address", secure(opened, "iframe"), false},
        {"a key in an image's address", secure(opened, "image"), false},
        {"another item named like it", secure("https://acme.halvio.example/?keys=1&monkey=2", "document"),
         false},
        {"not an address", secure("not a url", "document"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keepOffDisk(c.request), c.offDisk) << c.what;
}

} // namespace
