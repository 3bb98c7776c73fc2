// Replies of the service's sign-up interface, read before any business link exists.

#include "FuzzCheck.h"
#include "FuzzPlatform.h"
#include "async/Spawn.h"
#include "signin/SignUpClient.h"
#include "signin/SignUpReply.h"

using halvio::SignUpReply;
using halvio::fuzz::require;

namespace {

// Every key the sign-in flow reads.
constexpr std::string_view keys[] = {"ok",         "error",   "link",    "newAccount",
                                     "setupToken", "pending", "expired", "offline"};

// "Set only by JSON true or the number 1", said again without floating point where it is not needed.
bool expectedFlag(const nlohmann::json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    // Unsigned numbers come before the integer test, because nlohmann's `is_number_integer` is
    // true for them too. Read as unsigned they keep their full range.
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>() == 1;
    if (it->is_number_integer())
        return it->get<std::int64_t>() == 1;
    // 1.0 counts as set, 0.5 does not. The type test comes first because `get<double>` throws on a
    // string such as "1".
    return it->is_number_float() && it->get<double>() == 1.0;
}

// Goes through keys present and absent alike: a missing key must read as an unset flag and as no
// text.
void checkReading(const SignUpReply& reply) {
    const auto& object = reply.object();
    require(object.is_object(), "a reply is an object");
    for (const auto key : keys) {
        require(reply.flag(key) == expectedFlag(object, key), "a flag is true or 1 only");
        const auto text = reply.text(key);
        const auto it = object.find(key);
        require(text.has_value() == (it != object.end() && it->is_string()), "only a string is a text");
        if (text)
            require(*text == it->get<std::string>(), "a text is the string itself");
    }
}

// Sends the body through the real client as a 200 response from the fake, to be compared with
// parsing it directly.
SignUpReply postedReply(std::string_view body) {
    halvio::fuzz::FuzzPlatform fakes;
    fakes.http->replyJson(200, std::string(body));
    std::optional<SignUpReply> reply;
    // The lambda captures nothing and takes all it needs as parameters: those are kept in the
    // coroutine's frame, while captures would go with the temporary lambda.
    halvio::async::spawn(
        *fakes.loop, [](auto http, std::string action, auto fields, auto* out) -> halvio::async::Task<void> {
            out->emplace(co_await halvio::SignUpClient::post(http, action, fields));
        }(fakes.http, "verify", std::map<std::string, std::string>{{"code", "123456"}}, &reply));
    // The coroutine writes through a pointer to the local `reply`, so it has to finish in this
    // run, before the function returns.
    fakes.loop->runUntilIdle();
    require(reply.has_value(), "the sign-up client always answers");
    return std::move(*reply);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto body = halvio::fuzz::text(data, size);
    const auto reply = SignUpReply::fromBody(body);
    const auto posted = postedReply(body);
    if (!reply) {
        // The client must not pass on a body it cannot read; an array or broken JSON becomes the
        // same object as a lost connection.
        require(posted.object() == SignUpReply::offline().object(),
                "anything but an object reads as offline");
        // The sign-in flow can show this reply like any refusal: it is not ok and it brings its
        // own error text.
        require(posted.flag("offline") && !posted.flag("ok") && posted.text("error"),
                "offline explains itself");
        return 0;
    }
    require(posted.object() == reply->object(), "the client hands on the object unchanged");
    checkReading(*reply);
    // What was read is the reply itself: written out and read again it is the same object.
    const auto again = SignUpReply::fromBody(reply->object().dump());
    // Compared as objects, not as text, since spacing and escapes in the original body need not
    // survive.
    require(again && again->object() == reply->object(), "a reply reads back the same");
    return 0;
}
