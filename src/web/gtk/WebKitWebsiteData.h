#pragma once

#include "platform/WebsiteData.h"

namespace halvio::web::gtk {

// The website data of the engine's default network session, where every web view of the program
// keeps its cookies, storage and caches.
class WebKitWebsiteData final : public WebsiteData {
public:
    void removeAll(std::function<void()> then) override;
};

} // namespace halvio::web::gtk
