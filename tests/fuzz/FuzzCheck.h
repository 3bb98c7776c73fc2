#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace halvio::fuzz {

// A broken rule stops the run at once, so libFuzzer keeps the input and the replay fails.
inline void require(bool holds, const char* rule) {
    if (holds)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", rule);
    std::abort();
}

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return size == 0 ? std::string_view{} : std::string_view(reinterpret_cast<const char*>(data), size);
}

} // namespace halvio::fuzz
