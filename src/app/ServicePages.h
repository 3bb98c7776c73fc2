#pragma once

#include "platform/BuildSettings.h"

#include <string>
#include <string_view>

namespace halvio::app {

// A page of the service's own site (help, privacy), never a business's.
inline std::string servicePage(std::string_view path) {
    return "https://" + std::string(build::serviceDomain) + std::string(path);
}

} // namespace halvio::app
