#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvio {

// The user's small settings store. A value is read back only as the type it was stored as;
// a key holding another type reads as missing.
class Defaults {
public:
    virtual ~Defaults() = default;

    virtual std::optional<bool> boolean(std::string_view key) const = 0;
    virtual std::optional<std::int64_t> integer(std::string_view key) const = 0;
    virtual std::optional<std::string> bytes(std::string_view key) const = 0;

    virtual void setBoolean(std::string_view key, bool value) = 0;
    virtual void setInteger(std::string_view key, std::int64_t value) = 0;
    virtual void setBytes(std::string_view key, std::string_view value) = 0;

    virtual void remove(std::string_view key) = 0;

    // Returns once every value stored before the call has reached lasting storage, or failed to.
    // A store may write behind the caller's back; the program calls this as it ends.
    virtual void flush() {}
};

} // namespace halvio
