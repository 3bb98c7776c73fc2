#pragma once

#include "async/Task.h"
#include "platform/HttpClient.h"
#include "signin/SignUpReply.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace halvio {

// The service's sign-up interface, used before a business link exists. It never fails: every
// failure, and every answer that is not a JSON object, comes back as the offline reply.
class SignUpClient {
public:
    static constexpr std::chrono::seconds timeout{20};

    // POST https://<serviceDomain>/api/signup/<action> with `body` as a JSON object of strings.
    static async::Task<SignUpReply> post(std::shared_ptr<HttpClient> http, std::string action,
                                         std::map<std::string, std::string> body);
};

} // namespace halvio
