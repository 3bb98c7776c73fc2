#pragma once

#include "platform/Defaults.h"

#include <glib.h>
#include <memory>
#include <string>

namespace halvio {

// The user defaults in a GLib key file, one group per value type ([Boolean], [Integer], [Data]) so a
// value is read back only as the type it was stored as. The file is read once; every change
// rewrites it whole and atomically, and a failed write keeps the value in memory for this run.
// Storing the value a key already holds is no change (a feed's unchanged reply cached again).
// Keys are written as they are when made of ASCII letters, digits, '.', '-' and '_', and
// percent-encoded otherwise (and "Encoding", which GKeyFile reserves), because GKeyFile cannot hold
// every string as a key. The empty key is never stored. Not thread-safe.
class KeyFileDefaults final : public Defaults {
public:
    // $XDG_CONFIG_HOME/halvio/defaults.ini
    static std::string defaultPath();

    explicit KeyFileDefaults(std::string path = defaultPath());

    KeyFileDefaults(const KeyFileDefaults&) = delete;
    KeyFileDefaults& operator=(const KeyFileDefaults&) = delete;

    const std::string& path() const { return path_; }

    std::optional<bool> boolean(std::string_view key) const override;
    std::optional<std::int64_t> integer(std::string_view key) const override;
    std::optional<std::string> bytes(std::string_view key) const override;

    void setBoolean(std::string_view key, bool value) override;
    void setInteger(std::string_view key, std::int64_t value) override;
    void setBytes(std::string_view key, std::string_view value) override;

    void remove(std::string_view key) override;

private:
    struct KeyFileUnref {
        void operator()(GKeyFile* file) const { g_key_file_unref(file); }
    };

    std::optional<std::string> value(const char* group, std::string_view key) const;
    void store(const char* group, std::string_view key, const std::string& text);
    void save();

    std::string path_;
    std::unique_ptr<GKeyFile, KeyFileUnref> file_;
    // The file on disk exists but could not be loaded: it is moved aside, not overwritten.
    bool damaged_ = false;
    // The last write failed, so the file may lack what memory holds: the next store writes even
    // a value that is already held.
    bool unsaved_ = false;
};

} // namespace halvio
