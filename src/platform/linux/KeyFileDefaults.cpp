#include "platform/linux/KeyFileDefaults.h"

#include <cerrno>
#include <charconv>
#include <glib/gstdio.h>
#include <set>
#include <string_view>
#include <utility>

namespace halvio {

namespace {

// In the order of KeyFileDefaults::Group.
constexpr std::array<const char*, 3> groupNames = {"Boolean", "Integer", "Data"};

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

std::optional<std::int64_t> integerIn(std::string_view text) {
    // Not g_key_file_get_int64: it clamps an out-of-range number instead of failing.
    std::int64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return number;
}

using OwnedList = std::unique_ptr<gchar*, void (*)(gchar**)>;

// A name written twice in one group (by hand, or by another program) reads as its last value, and
// GKeyFile forgets the earlier lines when that one is removed: they would come back in the file.
bool repeatsAName(GKeyFile* file) {
    const OwnedList groups(g_key_file_get_groups(file, nullptr), g_strfreev);
    for (gchar** group = groups.get(); *group != nullptr; ++group) {
        const OwnedList names(g_key_file_get_keys(file, *group, nullptr, nullptr), g_strfreev);
        std::set<std::string_view> seen;
        for (gchar** name = names.get(); name != nullptr && *name != nullptr; ++name) {
            if (!seen.insert(*name).second)
                return true;
        }
    }
    return false;
}

// The file as it reads: each name once, with its last value, and the comments.
GKeyFile* withEachNameOnce(GKeyFile* file) {
    GKeyFile* copy = g_key_file_new();
    const auto copyComment = [&](const gchar* group, const gchar* name) {
        if (OwnedText comment{g_key_file_get_comment(file, group, name, nullptr)})
            g_key_file_set_comment(copy, group, name, comment.get(), nullptr);
    };
    copyComment(nullptr, nullptr);
    const OwnedList groups(g_key_file_get_groups(file, nullptr), g_strfreev);
    for (gchar** group = groups.get(); *group != nullptr; ++group) {
        // Every group stands where it stood, an empty one too: GKeyFile takes "Encoding" in the
        // first group for the file's character set.
        g_key_file_set_value(copy, *group, "placeholder", "");
        g_key_file_remove_key(copy, *group, "placeholder", nullptr);
        copyComment(*group, nullptr);
        const OwnedList names(g_key_file_get_keys(file, *group, nullptr, nullptr), g_strfreev);
        for (gchar** name = names.get(); name != nullptr && *name != nullptr; ++name) {
            if (g_key_file_has_key(copy, *group, *name, nullptr))
                continue;
            const OwnedText value(g_key_file_get_value(file, *group, *name, nullptr));
            g_key_file_set_value(copy, *group, *name, value ? value.get() : "");
            copyComment(*group, *name);
        }
    }
    return copy;
}

} // namespace

std::string KeyFileDefaults::defaultPath() {
    OwnedText path(g_build_filename(g_get_user_config_dir(), "halvio", "defaults.ini", nullptr));
    return path.get();
}

std::optional<std::string> KeyFileDefaults::valueIn(Group group, std::string text) {
    if (group == Boolean)
        return text == "true" || text == "false" ? std::optional(std::move(text)) : std::nullopt;
    if (group == Integer)
        return integerIn(text) ? std::optional(std::move(text)) : std::nullopt;
    // g_base64_decode skips characters it does not know; only text that encodes back to itself is
    // the value that was stored.
    gsize length = 0;
    std::unique_ptr<guchar, GFree<guchar>> decoded(g_base64_decode(text.c_str(), &length));
    std::string bytes(reinterpret_cast<const char*>(decoded.get()), length);
    if (base64(bytes) != text)
        return std::nullopt;
    return bytes;
}

KeyFileDefaults::KeyFileDefaults(std::string path) : path_(std::move(path)), file_(g_key_file_new()) {
    GError* error = nullptr;
    if (!g_key_file_load_from_file(file_.get(), path_.c_str(), G_KEY_FILE_KEEP_COMMENTS, &error)) {
        damaged_ = !g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
        g_error_free(error);
        // A parse that fails part way leaves the lines before the fault loaded.
        file_.reset(g_key_file_new());
        return;
    }
    if (repeatsAName(file_.get()))
        file_.reset(withEachNameOnce(file_.get()));
    for (std::size_t group = 0; group < groupCount; ++group) {
        const OwnedList names(g_key_file_get_keys(file_.get(), groupNames[group], nullptr, nullptr),
                              g_strfreev);
        for (gchar** name = names.get(); name != nullptr && *name != nullptr; ++name) {
            OwnedText text(g_key_file_get_value(file_.get(), groupNames[group], *name, nullptr));
            auto value = text ? valueIn(static_cast<Group>(group), text.get()) : std::nullopt;
            values_[group][*name] = value ? std::make_shared<const std::string>(std::move(*value)) : nullptr;
        }
    }
}

KeyFileDefaults::~KeyFileDefaults() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wanted_.notify_all();
    if (writer_ != nullptr)
        g_thread_join(writer_);
}

const std::string* KeyFileDefaults::held(Group group, std::string_view key) const {
    const std::string name = encodeKey(key);
    if (name.empty())
        return nullptr;
    const auto found = values_[group].find(name);
    return found == values_[group].end() ? nullptr : found->second.get();
}

std::optional<bool> KeyFileDefaults::boolean(std::string_view key) const {
    const std::string* text = held(Boolean, key);
    if (text == nullptr)
        return std::nullopt;
    return *text == "true";
}

std::optional<std::int64_t> KeyFileDefaults::integer(std::string_view key) const {
    const std::string* text = held(Integer, key);
    if (text == nullptr)
        return std::nullopt;
    return integerIn(*text);
}

std::optional<std::string> KeyFileDefaults::bytes(std::string_view key) const {
    const std::string* value = held(Data, key);
    if (value == nullptr)
        return std::nullopt;
    return *value;
}

void KeyFileDefaults::setBoolean(std::string_view key, bool value) {
    store(Boolean, key, value ? "true" : "false");
}

void KeyFileDefaults::setInteger(std::string_view key, std::int64_t value) {
    store(Integer, key, std::to_string(value));
}

void KeyFileDefaults::setBytes(std::string_view key, std::string_view value) {
    store(Data, key, std::string(value));
}

void KeyFileDefaults::store(Group group, std::string_view key, std::string value) {
    std::string name = encodeKey(key);
    if (name.empty())
        return;
    bool changed = false;
    for (std::size_t other = 0; other < groupCount; ++other) {
        if (other != static_cast<std::size_t>(group))
            changed = values_[other].erase(name) > 0 || changed;
    }
    auto [entry, added] = values_[group].try_emplace(name);
    // Rewriting the whole file for an unchanged value (a large cached reply on every refresh)
    // would be work for nothing.
    if (!changed && !added && !unsaved_ && entry->second && *entry->second == value)
        return;
    entry->second = std::make_shared<const std::string>(std::move(value));
    enqueue({group, std::move(name), entry->second});
}

void KeyFileDefaults::remove(std::string_view key) {
    std::string name = encodeKey(key);
    if (name.empty())
        return;
    bool removed = false;
    for (auto& values : values_)
        removed = values.erase(name) > 0 || removed;
    // Removing what is not there is no write, so it cannot disturb a damaged file.
    if (removed)
        enqueue({std::nullopt, std::move(name), nullptr});
}

void KeyFileDefaults::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

void KeyFileDefaults::enqueue(Change change) {
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(change));
        if (writer_ == nullptr) {
            writer_ = g_thread_new(
                "halvio-settings",
                +[](gpointer self) -> gpointer {
                    static_cast<KeyFileDefaults*>(self)->writeWhileWanted();
                    return nullptr;
                },
                this);
        }
    }
    wanted_.notify_one();
}

void KeyFileDefaults::writeWhileWanted() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wanted_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty())
            return;
        const auto changes = std::exchange(waiting_, {});
        writing_ = true;
        lock.unlock();
        for (const auto& change : changes)
            apply(change);
        const bool saved = save();
        lock.lock();
        unsaved_ = !saved;
        writing_ = false;
        if (waiting_.empty())
            idle_.notify_all();
    }
}

void KeyFileDefaults::apply(const Change& change) {
    for (std::size_t group = 0; group < groupCount; ++group) {
        if (!change.group || static_cast<std::size_t>(*change.group) != group)
            g_key_file_remove_key(file_.get(), groupNames[group], change.name.c_str(), nullptr);
    }
    if (!change.group)
        return;
    const std::string text = *change.group == Data ? base64(*change.value) : *change.value;
    g_key_file_set_value(file_.get(), groupNames[*change.group], change.name.c_str(), text.c_str());
}

bool KeyFileDefaults::save() {
    OwnedText folder(g_path_get_dirname(path_.c_str()));
    if (g_mkdir_with_parents(folder.get(), 0700) != 0)
        return false;
    if (damaged_) {
        const std::string aside = path_ + ".damaged";
        // A bad file that cannot be moved aside is left in place rather than overwritten.
        if (g_rename(path_.c_str(), aside.c_str()) != 0 && errno != ENOENT)
            return false;
        damaged_ = false;
    }
    gsize length = 0;
    OwnedText data(g_key_file_to_data(file_.get(), &length, nullptr));
    // The file may hold cached responses of the user's account: readable by the user only.
    return g_file_set_contents_full(path_.c_str(), data.get(), static_cast<gssize>(length),
                                    G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr);
}

} // namespace halvio
