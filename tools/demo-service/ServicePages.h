#pragma once

#include <string>

namespace halvio::demo {

// The pages of the service domain itself, which the program only opens in the browser.
class ServicePages {
public:
    static std::string home();
    static std::string support();
    static std::string privacy();
    // What a business host answers when its key is not accepted.
    static std::string signedOut();
};

} // namespace halvio::demo
