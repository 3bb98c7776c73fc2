/*
 * Checks that camera and microphone access is granted by exact host, ignoring letter case: another
 * subdomain, a longer host and an address without a host are all refused.
 */
#include "web/MediaCapturePolicy.h"

#include <gtest/gtest.h>

namespace {

using halvio::web::allowMediaCapture;

constexpr std::string_view business = "acme.halvio.example";

TEST(MediaCapturePolicy, OnlyTheBusinessGetsCameraAndMicrophone) {
    EXPECT_TRUE(allowMediaCapture("https://acme.halvio.example/talk", business));
    EXPECT_TRUE(allowMediaCapture("https://ACME.Halvio.Example/", business));
    for (const char* address :
         {"https://globex.halvio.example/", "https://eu.acme.halvio.example/", "https://example.com/",
          "about:blank", "data:text/html,<video>", "", "not an address"})
        EXPECT_FALSE(allowMediaCapture(address, business)) << address;
}

} // namespace
