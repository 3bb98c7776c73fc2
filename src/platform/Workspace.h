#pragma once

#include <string>

namespace halvio {

// The desktop's default applications: a web address opens in the browser, mailto: in the mail
// program, a file in its viewer.
class Workspace {
public:
    virtual ~Workspace() = default;
    // Takes the address as the page gave it (a mailto: or data: address need not be a URL a
    // strict parser accepts). Whether anything opened is not reported.
    virtual void open(std::string address) = 0;
};

} // namespace halvio
