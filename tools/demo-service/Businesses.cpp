/*
 * Keeps the businesses in a map ordered by subdomain and mirrors that map to a JSON file. The
 * constructor loads the file, and add, expire and renewIfExpired change the map and then rewrite
 * the whole file through save. Lookups return pointers or references into the map; they stay valid
 * as businesses are added, because map nodes do not move and nothing here erases one.
 */
#include "Businesses.h"

#include <fstream>
#include <glib.h>
#include <nlohmann/json.hpp>

namespace halvio::demo {

namespace {

// These names must match the ones fromJson reads, or saved entries would be skipped at the next
// start.
nlohmann::json toJson(const Business& b) {
    return {{"subdomain", b.subdomain}, {"name", b.name},   {"ownerEmail", b.ownerEmail},
            {"ownerName", b.ownerName}, {"phone", b.phone}, {"city", b.city},
            {"timezone", b.timezone},   {"key", b.key},     {"expired", b.expired}};
}

// at() throws when a name is missing and the conversion throws on a wrong type; the constructor
// catches both for each entry. The order follows the fields of Business.
Business fromJson(const nlohmann::json& j) {
    return Business{j.at("subdomain"), j.at("name"),     j.at("ownerEmail"), j.at("ownerName"), j.at("phone"),
                    j.at("city"),      j.at("timezone"), j.at("key"),        j.at("expired")};
}

} // namespace

Businesses::Businesses(std::filesystem::path file) : file_(std::move(file)) {
    std::ifstream in(file_);
    if (in) {
        // With exceptions off, malformed text gives a discarded value, which is not an array, so
        // nothing is loaded from it.
        const auto saved = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
        if (saved.is_array()) {
            for (const auto& entry : saved) {
                try {
                    auto business = fromJson(entry);
                    // emplace keeps the first entry when two share a subdomain.
                    all_.emplace(business.subdomain, std::move(business));
                } catch (const nlohmann::json::exception&) {
                    // A hand-edited entry that no longer reads is skipped, not fatal.
                }
            }
        }
    }
    // Reached with a missing file as well as one that gave no readable entry. add() supplies the
    // key and writes the file.
    if (all_.empty()) {
        add(Business{"acme", "Acme Plumbing", "owner@acme.example", "Alex Rivera", "+1 555 0100",
                     "Springfield", "America/New_York", "", false});
    }
}

const Business* Businesses::find(std::string_view subdomain) const {
    const auto it = all_.find(subdomain);
    return it == all_.end() ? nullptr : &it->second;
}

const Business* Businesses::ownedBy(std::string_view email) const {
    for (const auto& [subdomain, business] : all_) {
        if (business.ownerEmail == email)
            return &business;
    }
    return nullptr;
}

// The key and the expired flag of the draft are overwritten, whatever the caller set. A given
// subdomain replaces a business already stored under it; an empty one is derived from the name and
// is unused.
const Business& Businesses::add(Business draft) {
    draft.subdomain = draft.subdomain.empty() ? freeSubdomain(draft.name) : draft.subdomain;
    draft.key = freshKey();
    draft.expired = false;
    const auto [it, added] = all_.insert_or_assign(draft.subdomain, std::move(draft));
    save();
    return it->second;
}

bool Businesses::accepts(std::string_view subdomain, std::string_view key) const {
    const Business* business = find(subdomain);
    // The test for an empty key keeps a business stored without a key from being opened by a
    // request that presents none.
    return business != nullptr && !business->expired && !key.empty() && business->key == key;
}

bool Businesses::expire(std::string_view subdomain) {
    const auto it = all_.find(subdomain);
    if (it == all_.end())
        return false;
    it->second.expired = true;
    save();
    return true;
}

// The subdomain must exist, as the result of find is used unchecked. A business that has not
// expired keeps its key, so links already handed out go on working.
const Business& Businesses::renewIfExpired(std::string_view subdomain) {
    Business& business = all_.find(subdomain)->second;
    if (business.expired) {
        business.key = freshKey();
        business.expired = false;
        save();
    }
    return business;
}

std::string Businesses::freshKey() {
    // I, O, l, o, 0 and 1 are left out, as they are easily confused. The 56 characters left are
    // plain letters and digits, so a key fits into a query or a cookie without encoding.
    static constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    std::string key;
    for (int i = 0; i < 24; ++i)
        key +=
            alphabet[static_cast<std::size_t>(g_random_int_range(0, static_cast<gint32>(alphabet.size())))];
    return key;
}

// Runs of other characters become one dash, and dashes at either end are dropped: "Bob's Pipes &
// Co." gives "bob-s-pipes-co". Bytes outside ASCII count as other characters, so a name without
// ASCII letters or digits ends up as "business".
std::string Businesses::freeSubdomain(std::string_view name) const {
    std::string base;
    for (const char c : name) {
        if (g_ascii_isalnum(c))
            base += g_ascii_tolower(c);
        else if (!base.empty() && base.back() != '-')
            base += '-';
    }
    while (!base.empty() && base.back() == '-')
        base.pop_back();
    base = base.substr(0, 40);
    // The service's own hosts are never a business.
    if (base.empty() || base == "www" || base == "admin")
        base = "business";
    // The plain name is tried first, then numbered ones from 2: with "acme" taken, the next is
    // "acme-2".
    std::string candidate = base;
    for (int n = 2; all_.contains(candidate); ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

// A failed write is only reported; the change stays in memory and goes out with the next
// successful save.
void Businesses::save() const {
    nlohmann::json all = nlohmann::json::array();
    for (const auto& [subdomain, business] : all_)
        all.push_back(toJson(business));
    std::filesystem::create_directories(file_.parent_path());
    const auto text = all.dump(2);
    GError* error = nullptr;
    // Written whole and renamed into place; only the owner may read the keys.
    if (!g_file_set_contents_full(file_.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
        g_printerr("cannot save %s: %s\n", file_.c_str(), error->message);
        g_error_free(error);
    }
}

} // namespace halvio::demo
