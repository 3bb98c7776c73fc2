#pragma once

#include <string_view>

namespace halvio::web {

// Camera and microphone go to the business only. The engine names no requesting origin, so the
// caller passes the address of the page the view shows: an embedded frame of another site asks
// with its embedder's address (and can ask at all only when the embedder delegates the right).
bool allowMediaCapture(std::string_view requestingAddress, std::string_view businessHost);

} // namespace halvio::web
