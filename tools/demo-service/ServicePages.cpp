/*
 * Fills one shared HTML frame with fixed text for each page.
 */
#include "ServicePages.h"

namespace halvio::demo {

namespace {

// Both arguments go in as markup, unescaped, so a caller with other text must escape it first. The
// title appears twice, in the head and as the heading. The charset is needed for the non-ASCII dot
// in home().
std::string page(const std::string& title, const std::string& body) {
    return "<!doctype html>\n<html lang=en><head><meta charset=utf-8><title>" + title +
           "</title></head>\n<body style=\"font:15px system-ui,sans-serif;margin:24px\">\n<h1>" + title +
           "</h1>\n" + body + "\n</body></html>\n";
}

} // namespace

std::string ServicePages::home() {
    return page("Halvio (demo service)",
                "<p>The local stand-in of the hosted Halvio service. "
                "<a href=\"/support\">Support</a> · <a href=\"/privacy\">Privacy</a></p>");
}

std::string ServicePages::support() {
    return page("Halvio Support",
                "<p>Questions about your business app? Write to support@halvio.example.</p>");
}

std::string ServicePages::privacy() {
    return page("Halvio Privacy", "<p>This demo keeps its made-up businesses on this computer only.</p>");
}

std::string ServicePages::signedOut() {
    return page("Signed out", "<p>This sign-in link no longer works. Sign in again with your email.</p>");
}

} // namespace halvio::demo
