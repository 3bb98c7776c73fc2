// The settings file on disk, as any other program or a crash may have left it.

#include "FuzzCheck.h"
#include "platform/linux/KeyFileDefaults.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <variant>

using halvio::KeyFileDefaults;
using halvio::fuzz::require;

namespace {

constexpr const char* groups[] = {"Boolean", "Integer", "Data"};

// One folder for the whole run, gone at its end.
struct Folder {
    std::filesystem::path path;
    Folder() {
        gchar* made = g_dir_make_tmp("halvio-fuzz-XXXXXX", nullptr);
        require(made != nullptr, "a temporary folder can be made");
        path = made;
        g_free(made);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The name the program writes a key under: as it is when made of ASCII letters, digits, '.', '-'
// and '_', percent-encoded otherwise, and never the name GKeyFile reserves.
std::string nameOf(std::string_view key) {
    if (key == "Encoding")
        return "%45ncoding";
    std::string name;
    for (unsigned char c : key) {
        if (g_ascii_isalnum(c) || c == '.' || c == '-' || c == '_') {
            name += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            name += escaped;
        }
    }
    return name;
}

// The key a name in the file stands for, when the program would write it under that name.
std::optional<std::string> keyOf(std::string_view name) {
    std::string key;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%' && i + 2 < name.size() && g_ascii_isxdigit(name[i + 1]) &&
            g_ascii_isxdigit(name[i + 2])) {
            key +=
                static_cast<char>(g_ascii_xdigit_value(name[i + 1]) * 16 + g_ascii_xdigit_value(name[i + 2]));
            i += 2;
        } else {
            key += name[i];
        }
    }
    if (key.empty() || nameOf(key) != name)
        return std::nullopt;
    return key;
}

std::optional<std::int64_t> integerOf(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // The magnitude, at most one past the largest positive value.
    const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1 : 0);
    std::uint64_t value = 0;
    for (char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (!negative)
        return static_cast<std::int64_t>(value);
    return value == limit ? INT64_MIN : -static_cast<std::int64_t>(value);
}

using Read = std::variant<std::optional<bool>, std::optional<std::int64_t>, std::optional<std::string>>;

Read readAs(const KeyFileDefaults& defaults, std::string_view group, const std::string& key) {
    if (group == "Boolean")
        return defaults.boolean(key);
    if (group == "Integer")
        return defaults.integer(key);
    return defaults.bytes(key);
}

// Each value the file holds under a name the program writes, as the program must read it.
std::map<std::pair<std::string, std::string>, Read> checkReads(const KeyFileDefaults& defaults,
                                                               GKeyFile* file) {
    std::map<std::pair<std::string, std::string>, Read> values;
    for (const char* group : groups) {
        gchar** names = g_key_file_get_keys(file, group, nullptr, nullptr);
        for (gchar** name = names; name && *name; ++name) {
            const auto key = keyOf(*name);
            if (!key)
                continue;
            gchar* raw = g_key_file_get_value(file, group, *name, nullptr);
            const std::string text = raw ? raw : "";
            g_free(raw);
            const auto read = readAs(defaults, group, *key);
            if (std::string_view(group) == "Boolean") {
                std::optional<bool> expected;
                if (text == "true" || text == "false")
                    expected = text == "true";
                require(std::get<0>(read) == expected, "a boolean is exactly true or false");
            } else if (std::string_view(group) == "Integer") {
                require(std::get<1>(read) == integerOf(text), "an integer is exactly a 64-bit number");
            } else if (const auto& bytes = std::get<2>(read)) {
                gchar* encoded =
                    g_base64_encode(reinterpret_cast<const guchar*>(bytes->data()), bytes->size());
                require(text == encoded, "data is the bytes its text encodes");
                g_free(encoded);
            }
            values.emplace(std::pair(group, *key), read);
        }
        g_strfreev(names);
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Folder folder;
    const auto input = halvio::fuzz::text(data, size);
    const auto path = folder.path / "halvio" / "defaults.ini";
    const auto aside = std::filesystem::path(path.string() + ".damaged");
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::remove(aside);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
    }

    GKeyFile* file = g_key_file_new();
    const bool loaded = g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
    std::map<std::pair<std::string, std::string>, Read> before;
    {
        const KeyFileDefaults defaults(path.string());
        if (loaded) {
            before = checkReads(defaults, file);
        } else {
            // Nothing of a file that does not load is taken for a value.
            for (const char* group : groups)
                for (const std::string& key :
                     {std::string("morning.enabled"), std::string(input.substr(0, 8))})
                    require(std::visit([](const auto& read) { return !read.has_value(); },
                                       readAs(defaults, group, key)),
                            "a damaged file reads as empty");
        }
    }
    g_key_file_free(file);

    // One change written over what was found, read back by a later run.
    const std::string key(input.substr(0, 8));
    {
        KeyFileDefaults defaults(path.string());
        defaults.setBytes(key, input);
    }
    const KeyFileDefaults later(path.string());
    if (key.empty()) {
        require(!later.bytes(key), "the empty key is never stored");
        return 0;
    }
    require(later.bytes(key) == std::string(input), "a written value reads back");
    require(!later.boolean(key) && !later.integer(key), "a key holds one type");
    if (loaded) {
        require(!std::filesystem::exists(aside), "a good file is not moved aside");
        // Only values that read: GLib may tidy a line it read oddly (a NUL or '\r' in it) when it writes
        // the file again.
        const auto present = [](const Read& read) {
            return std::visit([](const auto& value) { return value.has_value(); }, read);
        };
        for (const auto& [place, read] : before)
            if (place.second != key && present(read))
                require(readAs(later, place.first, place.second) == read, "a write keeps every other value");
    } else {
        require(fileText(aside) == input, "a damaged file is kept as it was found");
    }
    return 0;
}
