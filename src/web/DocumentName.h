#pragma once

#include <string>
#include <string_view>

namespace halvio::web {

// The name offered when a viewer's document is saved: the name its server suggested, else its
// title, else "Quote"; with the extension of its type when it has none, and fit for the file
// system as a download's name is.
std::string documentName(std::string_view suggested, std::string_view mimeType, std::string_view title);

} // namespace halvio::web
