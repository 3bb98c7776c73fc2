#pragma once

#include <string>
#include <string_view>

namespace halvio::demo {

// One business of the stand-in: its host is <subdomain>.<service domain>.
struct Business {
    std::string subdomain;
    std::string name;
    std::string ownerEmail;
    std::string ownerName;
    std::string phone;
    std::string city;
    std::string timezone;
    std::string key;
    bool expired = false;

    // What may be printed of a key: enough to tell keys apart, never the whole.
    static std::string masked(std::string_view key) { return std::string(key.substr(0, 4)) + "..."; }
};

} // namespace halvio::demo
