/*
 * Words the question about switching business, naming each side by its address's host or, failing
 * that, by a general phrase.
 */
#include "app/Confirmations.h"

namespace halvio::app::switchBusiness {

namespace {

std::string hostOr(const std::optional<Url>& url, std::string_view fallback) {
    if (url) {
        if (auto host = url->host())
            return *host;
    }
    // Reached without an address and also for an address that has no host.
    return std::string(fallback);
}

} // namespace

std::string message(const std::optional<Url>& current, const std::optional<Url>& pending) {
    return "This Mac is signed in to " + hostOr(current, "another business") +
           ".\n\nThe link you opened is for " + hostOr(pending, "a different business") + ". Switch to it?";
}

} // namespace halvio::app::switchBusiness
