// Addresses a page can make its web process load: the private hand-off scheme's (a page may name
// it in any request) and the requests the web process extension places before they are sent.

#include "FuzzCheck.h"
#include "web/Address.h"
#include "web/HandOffAddress.h"
#include "web/RequestPolicy.h"

#include <string>

using halvio::fuzz::require;
namespace web = halvio::web;

namespace {

const std::string secret = "4f1c0a9e7b3d2c5a8e6f1b0d9c7a5e3f";
const std::string prefix = std::string(web::handOffScheme) + ":" + secret + "/";
const std::vector<std::string> businesses = {"acme.halvio.example"};

// The whole input as the private-scheme address a page asks for.
void checkCarried(std::string_view text) {
    const auto address = web::handedOffAddress(text, secret);
    if (!address)
        return;
    require(text.starts_with(prefix), "only the program's own secret opens it");
    require(web::isWebAddress(*address), "only a web address comes out");
    require(web::handedOffAddress(web::handOffAddress(*address, secret), secret) == address,
            "what comes out goes through again unchanged");
    std::string guessed(text);
    guessed[prefix.size() - 2] = guessed[prefix.size() - 2] == '0' ? '1' : '0';
    require(!web::handedOffAddress(guessed, secret), "one wrong character of the secret opens nothing");
}

// The whole input as an address the extension carries.
void checkCarrying(std::string_view address) {
    const auto carried = web::handOffAddress(address, secret);
    require(carried.starts_with(prefix), "carried under the secret");
    const auto back = web::handedOffAddress(carried, secret);
    if (web::isWebAddress(address))
        require(back == std::string(address), "a web address comes back exactly");
    else
        require(!back, "nothing else comes back");
}

// The whole input as the address of a main frame's page, a frame's and a redirect's.
void checkRequest(std::string_view address) {
    const std::string text(address);
    const auto scheme = web::schemeOf(text);
    const bool otherHost = (scheme == "http" || scheme == "https") && web::hostOf(text) != businesses.front();
    const auto page =
        web::decideRequest({text, "document", "https://acme.halvio.example/", std::nullopt}, businesses);
    require((page == web::RequestVerdict::Divert) == otherHost,
            "a main frame's page leaves exactly for other hosts");
    const auto plain = web::decideRequest({text, std::nullopt, text, std::nullopt}, businesses);
    require(plain == page, "a page without its destination is told by its address");
    const auto redirect = web::decideRequest(
        {text, "document", "https://acme.halvio.example/a", "https://acme.halvio.example/a"}, businesses);
    require((redirect == web::RequestVerdict::CancelAndReport) == otherHost,
            "a redirect is cancelled instead");
    require(web::decideRequest({text, "iframe", "https://acme.halvio.example/", std::nullopt}, businesses) ==
                web::RequestVerdict::Send,
            "a frame loads wherever it is");
    require(web::decideRequest({text, std::nullopt, "https://acme.halvio.example/", std::nullopt},
                               businesses) == web::RequestVerdict::Send,
            "a plain request that is not the business page's own is sent");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = halvio::fuzz::text(data, size);
    checkCarried(text);
    checkCarrying(text);
    checkRequest(text);
    return 0;
}
