/*
 * Carries named menu actions into the page as a script call, holding back the latest one while the
 * page is not ready or no view exists.
 */
#include "web/WebCommands.h"

#include "platform/SharedInstance.h"

#include <nlohmann/json.hpp>

namespace halvio::web {

WebCommands& WebCommands::shared() {
    static SharedInstance<WebCommands> instance;
    return instance.get([](const Platform&) { return std::make_shared<WebCommands>(Token{}); });
}

void WebCommands::action(std::string name) {
    const auto view = webView.lock();
    if (pageReady && view) {
        view->evaluate(scriptFor(name));
        return;
    }
    queued = std::move(name);
}

void WebCommands::pageFinished() {
    // Ready has to be set first, or action would queue the name again. The exchange empties the
    // slot before action runs, so action can refill it when the view is gone.
    pageReady = true;
    if (queued)
        action(*std::exchange(queued, std::nullopt));
}

std::string WebCommands::scriptFor(std::string_view name) {
    // Invalid UTF-8 from a caller becomes U+FFFD rather than an exception.
    const auto literal = nlohmann::json(std::string(name))
                             .dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
    return "window.halvioAppAction && window.halvioAppAction(" + literal + ")";
}

} // namespace halvio::web
