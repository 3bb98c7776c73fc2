#pragma once

#include "platform/Platform.h"

#include <memory>

namespace halvio {

// Holds the one instance of a long-lived object, made on first use from the installed platform
// and kept until another platform is installed (in the program: never).
template <typename T> class SharedInstance {
public:
    template <typename Make> T& get(Make&& make) {
        if (!registered_) {
            registered_ = true;
            Platform::onInstall([this] { instance_.reset(); });
        }
        if (!instance_)
            instance_ = make(Platform::current());
        return *instance_;
    }

private:
    std::shared_ptr<T> instance_;
    bool registered_ = false;
};

} // namespace halvio
