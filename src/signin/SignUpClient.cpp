#include "signin/SignUpClient.h"

#include "platform/BuildSettings.h"

namespace halvio {

namespace {

std::string encodeBody(const std::map<std::string, std::string>& body) {
    try {
        return nlohmann::json(body).dump();
    } catch (const nlohmann::json::exception&) {
        return {}; // text that is not UTF-8: the request goes without a body
    }
}

} // namespace

async::Task<SignUpReply> SignUpClient::post(std::shared_ptr<HttpClient> http, std::string action,
                                            std::map<std::string, std::string> body) {
    HttpRequest request;
    request.method = "POST";
    request.url = "https://" + std::string(build::serviceDomain) + "/api/signup/" + action;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = encodeBody(body);
    request.timeout = timeout;

    const auto result = co_await http->send(std::move(request));
    const auto* response = std::get_if<HttpResponse>(&result);
    if (!response)
        co_return SignUpReply::offline();
    // The status does not matter: the service explains refusals in the object itself.
    if (auto reply = SignUpReply::fromBody(response->body))
        co_return std::move(*reply);
    co_return SignUpReply::offline();
}

} // namespace halvio
