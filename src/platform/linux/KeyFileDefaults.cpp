#include "platform/linux/KeyFileDefaults.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <glib/gstdio.h>
#include <utility>

namespace halvio {

namespace {

constexpr const char* booleanGroup = "Boolean";
constexpr const char* integerGroup = "Integer";
constexpr const char* dataGroup = "Data";
constexpr std::array<const char*, 3> allGroups = {booleanGroup, integerGroup, dataGroup};

template <typename T> struct GFree {
    void operator()(T* pointer) const { g_free(pointer); }
};
using OwnedText = std::unique_ptr<gchar, GFree<gchar>>;

// GKeyFile rejects some keys with a critical warning ('=', edge spaces, empty) and silently writes
// others that do not read back (newlines, a leading '#', a "[locale]" suffix).
std::string encodeKey(std::string_view key) {
    // GKeyFile reads "Encoding" in the file's first group as its character set and refuses the
    // whole file unless that says UTF-8.
    if (key == "Encoding")
        return "%45ncoding";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(key.size());
    for (unsigned char c : key) {
        if (g_ascii_isalnum(c) || c == '.' || c == '-' || c == '_') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0xF];
        }
    }
    return encoded;
}

std::string base64(std::string_view bytes) {
    OwnedText text(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
    return text.get();
}

} // namespace

std::string KeyFileDefaults::defaultPath() {
    OwnedText path(g_build_filename(g_get_user_config_dir(), "halvio", "defaults.ini", nullptr));
    return path.get();
}

KeyFileDefaults::KeyFileDefaults(std::string path) : path_(std::move(path)), file_(g_key_file_new()) {
    GError* error = nullptr;
    if (g_key_file_load_from_file(file_.get(), path_.c_str(), G_KEY_FILE_KEEP_COMMENTS, &error))
        return;
    damaged_ = !g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    g_error_free(error);
    // A parse that fails part way leaves the lines before the fault loaded.
    file_.reset(g_key_file_new());
}

std::optional<std::string> KeyFileDefaults::value(const char* group, std::string_view key) const {
    const std::string name = encodeKey(key);
    if (name.empty())
        return std::nullopt;
    OwnedText text(g_key_file_get_value(file_.get(), group, name.c_str(), nullptr));
    if (!text)
        return std::nullopt;
    return std::string(text.get());
}

std::optional<bool> KeyFileDefaults::boolean(std::string_view key) const {
    const auto text = value(booleanGroup, key);
    if (!text)
        return std::nullopt;
    if (*text == "true")
        return true;
    if (*text == "false")
        return false;
    return std::nullopt;
}

std::optional<std::int64_t> KeyFileDefaults::integer(std::string_view key) const {
    const auto text = value(integerGroup, key);
    if (!text)
        return std::nullopt;
    // Not g_key_file_get_int64: it clamps an out-of-range number instead of failing.
    std::int64_t number = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, number);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return number;
}

std::optional<std::string> KeyFileDefaults::bytes(std::string_view key) const {
    const auto text = value(dataGroup, key);
    if (!text)
        return std::nullopt;
    // g_base64_decode skips characters it does not know; only text that encodes back to itself is
    // the value that was stored.
    gsize length = 0;
    std::unique_ptr<guchar, GFree<guchar>> decoded(g_base64_decode(text->c_str(), &length));
    std::string result(reinterpret_cast<const char*>(decoded.get()), length);
    if (base64(result) != *text)
        return std::nullopt;
    return result;
}

void KeyFileDefaults::setBoolean(std::string_view key, bool value) {
    store(booleanGroup, key, value ? "true" : "false");
}

void KeyFileDefaults::setInteger(std::string_view key, std::int64_t value) {
    store(integerGroup, key, std::to_string(value));
}

void KeyFileDefaults::setBytes(std::string_view key, std::string_view value) {
    store(dataGroup, key, base64(value));
}

void KeyFileDefaults::store(const char* group, std::string_view key, const std::string& text) {
    const std::string name = encodeKey(key);
    if (name.empty())
        return;
    bool changed = false;
    for (const char* other : allGroups) {
        if (other != group)
            changed = g_key_file_remove_key(file_.get(), other, name.c_str(), nullptr) || changed;
    }
    // Rewriting and syncing the whole file for an unchanged value (a large cached reply on every
    // refresh) would hold up the main loop for nothing.
    OwnedText held(g_key_file_get_value(file_.get(), group, name.c_str(), nullptr));
    if (!changed && !unsaved_ && held && text == held.get())
        return;
    g_key_file_set_value(file_.get(), group, name.c_str(), text.c_str());
    save();
}

void KeyFileDefaults::remove(std::string_view key) {
    const std::string name = encodeKey(key);
    if (name.empty())
        return;
    bool removed = false;
    for (const char* group : allGroups)
        removed = g_key_file_remove_key(file_.get(), group, name.c_str(), nullptr) || removed;
    // Removing what is not there is no write, so it cannot disturb a damaged file.
    if (removed)
        save();
}

void KeyFileDefaults::save() {
    unsaved_ = true;
    OwnedText folder(g_path_get_dirname(path_.c_str()));
    if (g_mkdir_with_parents(folder.get(), 0700) != 0)
        return;
    if (damaged_) {
        const std::string aside = path_ + ".damaged";
        // A bad file that cannot be moved aside is left in place rather than overwritten.
        if (g_rename(path_.c_str(), aside.c_str()) != 0 && errno != ENOENT)
            return;
        damaged_ = false;
    }
    gsize length = 0;
    OwnedText data(g_key_file_to_data(file_.get(), &length, nullptr));
    // The file may hold cached responses of the user's account: readable by the user only.
    unsaved_ = !g_file_set_contents_full(path_.c_str(), data.get(), static_cast<gssize>(length),
                                         G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr);
}

} // namespace halvio
