#pragma once

#include "platform/Url.h"

#include <string>
#include <string_view>

namespace halvio::web {

// An address as the web engine reports it. Engines keep some addresses in a form a strict URL
// parser refuses (a data: address with '<' in it, a mailto: with a space), so the scheme is read
// from the text itself and only the host needs a full parse.

// The scheme, lowercased; empty text when the address has none.
std::string schemeOf(std::string_view address);
// The host, lowercased; empty text when the address has none or does not parse.
std::string hostOf(std::string_view address);
// The business host: the host of the business address, lowercased; empty when it has none.
std::string businessHostOf(const Url& businessAddress);

} // namespace halvio::web
