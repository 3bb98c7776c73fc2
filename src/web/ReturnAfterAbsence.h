#pragma once

#include <chrono>
#include <optional>
#include <utility>

namespace halvio::web {

// The web app is reloaded when the user comes back after more than half an hour away.
class ReturnAfterAbsence {
public:
    static constexpr std::chrono::seconds longAbsence{1800};

    // A later departure replaces an earlier one.
    void resigned(std::chrono::system_clock::time_point now) { leftAt_ = now; }
    // Whether to reload; the departure is forgotten either way.
    bool becameActive(std::chrono::system_clock::time_point now) {
        const auto left = std::exchange(leftAt_, std::nullopt);
        return left && now - *left > longAbsence;
    }
    const std::optional<std::chrono::system_clock::time_point>& leftAt() const { return leftAt_; }

private:
    std::optional<std::chrono::system_clock::time_point> leftAt_;
};

} // namespace halvio::web
