#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvio::web {

enum class NewWindowVerdict {
    // Nothing opens.
    Nothing,
    // In-page content (blob:, data:) opens in a viewer window.
    OpenViewer,
    // A business page replaces the page that asked; the business never opens a second window.
    LoadInPlace,
    // Anything else goes to the desktop's default application.
    HandOff,
};

// A page asks for a new window (a script, or a link with a new-window target).
NewWindowVerdict decideNewWindow(const std::optional<std::string>& address, std::string_view businessHost);

} // namespace halvio::web
