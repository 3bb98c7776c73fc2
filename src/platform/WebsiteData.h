#pragma once

#include <functional>

namespace halvio {

// The web engine's stored website data (cookies, storage, caches of every site).
class WebsiteData {
public:
    virtual ~WebsiteData() = default;
    // Removes all of it; `then` runs once the data is gone.
    virtual void removeAll(std::function<void()> then) = 0;
};

} // namespace halvio
