/*
 * Keeps settings in a map for tests, where each key holds one value together with the type it was
 * stored as. A setter overwrites whatever the key held, type included, and the typed getters share
 * one lookup.
 */
#pragma once

#include "platform/Defaults.h"

#include <map>
#include <string>
#include <variant>

namespace halvio::testing {

class MemoryDefaults final : public Defaults {
public:
    using Value = std::variant<bool, std::int64_t, std::string>;

    std::optional<bool> boolean(std::string_view key) const override { return get<bool>(key); }
    std::optional<std::int64_t> integer(std::string_view key) const override {
        return get<std::int64_t>(key);
    }
    std::optional<std::string> bytes(std::string_view key) const override { return get<std::string>(key); }

    void setBoolean(std::string_view key, bool value) override { values_[std::string(key)] = value; }
    void setInteger(std::string_view key, std::int64_t value) override { values_[std::string(key)] = value; }
    void setBytes(std::string_view key, std::string_view value) override {
        // Copied into an owned string, so the caller's buffer need not last.
        values_[std::string(key)] = std::string(value);
    }
    void remove(std::string_view key) override { values_.erase(std::string(key)); }

    // Ignores the type: after setInteger("n", 1), this is true while boolean("n") is empty.
    bool contains(std::string_view key) const { return values_.count(std::string(key)) > 0; }

private:
    template <typename T> std::optional<T> get(std::string_view key) const {
        auto it = values_.find(std::string(key));
        if (it == values_.end())
            return std::nullopt;
        // Nothing is converted, so a stored integer 1 does not read as true.
        if (const T* value = std::get_if<T>(&it->second))
            return *value;
        return std::nullopt;
    }

    std::map<std::string, Value> values_;
};

} // namespace halvio::testing
