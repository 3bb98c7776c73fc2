#pragma once

#include "platform/Platform.h"
#include "web/ScriptTarget.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvio::web {

// The one bridge from the menus into the page: a named action reaches the page's
// `halvioAppAction` once the page is ready, or waits (one name at most) until it is.
class WebCommands {
    struct Token {};

public:
    static WebCommands& shared();
    explicit WebCommands(Token) {}

    // The main web view of the screen now shown; held weakly, so it empties when the view goes.
    std::weak_ptr<ScriptTarget> webView;
    // True from the end of a main-frame load until the next main-frame navigation starts.
    bool pageReady = false;
    // The name waiting for the page; a newer one replaces it.
    std::optional<std::string> queued;

    void action(std::string name);
    // Marks the page ready and delivers the waiting name, if any.
    void pageFinished();

    // The page script for an action. The name goes in as a string literal, so whatever it holds
    // it stays a string to the page.
    static std::string scriptFor(std::string_view name);
};

} // namespace halvio::web
