#pragma once

#include "platform/HttpClient.h"

#include <boost/url/url.hpp>
#include <glib.h>
#include <string>
#include <utility>

namespace halvio::testing {

// The program's addresses carry no port; this sends them to the port a test server took.
class ToPort final : public HttpClient {
public:
    ToPort(HttpClient& inner, guint16 port) : inner_(inner), port_(port) {}
    async::Task<HttpResult> send(HttpRequest request) override {
        boost::urls::url address(request.url);
        if (!address.has_port())
            address.set_port_number(port_);
        request.url = std::string(address.buffer());
        co_return co_await inner_.send(std::move(request));
    }

private:
    HttpClient& inner_;
    guint16 port_;
};

} // namespace halvio::testing
