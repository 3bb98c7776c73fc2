/*
 * Settles each answer before the wait and delivers it afterwards, so a reply queued meanwhile
 * serves a later request.
 */
#include "platform/testing/ScriptedHttpClient.h"

#include "async/Callback.h"
#include "async/Sleep.h"

namespace halvio::testing {

async::Task<HttpResult> ScriptedHttpClient::send(HttpRequest request) {
    sent_.push_back({request, clock_.now()});
    HttpResult result = TransportFailure::CannotConnect;
    if (!queued_.empty()) {
        result = std::move(queued_.front());
        queued_.pop_front();
    } else if (handler_) {
        result = handler_(request);
    }
    // Even with zero latency the answer comes through the queue, not straight from the call.
    if (latency_ > std::chrono::nanoseconds::zero())
        co_await async::sleep(queue_, latency_);
    else
        co_await async::awaitCompletion(
            [this](std::function<void()> resume) { queue_.post(std::move(resume)); });
    co_return result;
}

} // namespace halvio::testing
