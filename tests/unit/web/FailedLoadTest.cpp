/*
 * Checks how classifyFailure sorts a failed page load by what it means to the business page. Each
 * case gives the engine's error, the address that failed and a flag for a load already handed off,
 * and the classifier is also told the business host. The flag and the host come before the error:
 * a load that was handed off, or that went to another host, is OtherSite, and the rest keep the
 * kind of their error.
 */
#include "web/FailedLoad.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using halvio::web::FailedLoad;
using halvio::web::LoadFailure;
using Error = FailedLoad::Error;

constexpr std::string_view business = "acme.halvio.example";

struct FailureCase {
    const char* name;
    FailedLoad load;
    LoadFailure failure;
};

// googletest finds this overload through the argument's namespace and prints the case name in
// place of the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FailureCases : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureCases, SaysWhatTheFailureMeansForTheBusinessPage) {
    EXPECT_EQ(halvio::web::classifyFailure(GetParam().load, business), GetParam().failure);
}

// Hosts compare without regard to case, and about:blank, which has no host, is not taken for
// another site: it keeps its error. The halvio-handoff address has no web host either, but it
// carries another site's address, so it is OtherSite. In the last case the flag outweighs an
// address on the business host.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureCases,
    ::testing::Values(
        FailureCase{"businessUnreachable",
                    {Error::Other, "https://acme.halvio.example/", false},
                    LoadFailure::Failed},
        FailureCase{"businessCancelled",
                    {Error::Cancelled, "https://acme.halvio.example/", false},
                    LoadFailure::Cancelled},
        FailureCase{"businessDownload",
                    {Error::InterruptedByPolicy, "https://acme.halvio.example/a.pdf", false},
                    LoadFailure::InterruptedByPolicy},
        FailureCase{"businessCancelledByNetwork",
                    {Error::CancelledByNetwork, "https://acme.halvio.example/", false},
                    LoadFailure::CancelledByNetwork},
        FailureCase{
            "businessInCapitals", {Error::Other, "https://ACME.halvio.example/", false}, LoadFailure::Failed},
        FailureCase{"noAddress", {Error::Other, "", false}, LoadFailure::Failed},
        FailureCase{"noAddressCancelled", {Error::Cancelled, "", false}, LoadFailure::Cancelled},
        FailureCase{"aboutBlank", {Error::Other, "about:blank", false}, LoadFailure::Failed},
        FailureCase{"otherHostUnreachable",
                    {Error::Other, "https://gone.example.com/", false},
                    LoadFailure::OtherSite},
        FailureCase{
            "otherHostOverHttp", {Error::Other, "http://gone.example.com/", false}, LoadFailure::OtherSite},
        FailureCase{"otherHostEndedByPolicy",
                    {Error::InterruptedByPolicy, "https://pay.example.com/", false},
                    LoadFailure::OtherSite},
        FailureCase{"otherHostCancelledByNetwork",
                    {Error::CancelledByNetwork, "https://pay.example.com/", false},
                    LoadFailure::OtherSite},
        FailureCase{
            "divertedToTheProgram",
            {Error::InterruptedByPolicy, "halvio-handoff:abc/https%3A%2F%2Fpay.example.com%2F", false},
            LoadFailure::OtherSite},
        FailureCase{"cancelledRedirectHandedOff", {Error::Cancelled, "", true}, LoadFailure::OtherSite},
        FailureCase{"handedOffThoughTheBusinessIsNamed",
                    {Error::Cancelled, "https://acme.halvio.example/away", true},
                    LoadFailure::OtherSite}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
