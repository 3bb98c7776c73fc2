#pragma once

#include "Business.h"

#include <string>

typedef struct _GDateTime GDateTime;

namespace halvio::demo {

// The business web app: a day list and one control for each thing the desktop program handles
// (page messages, the command bridge, every kind of link, downloads, pop-ups, dialogs, media).
class BusinessPage {
public:
    struct Origins {
        std::string service;       // https://<service domain>[:port]
        std::string otherBusiness; // another business host of the same service
    };

    // The page for `day` (a local date-time in the business's zone).
    static std::string html(const Business& business, GDateTime* day, const Origins& origins);
};

} // namespace halvio::demo
