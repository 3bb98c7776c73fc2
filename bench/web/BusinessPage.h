#pragma once

#include <string>

namespace halvio::bench {

// A business web app's day page as the hosted service might send it: one document with its own
// styles and a little script, no other resources, about forty entries.
std::string businessPage();

} // namespace halvio::bench
