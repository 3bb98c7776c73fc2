#pragma once

#include <boost/url/url.hpp>
#include <boost/url/url_view.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvio {

// One item of a query, percent-decoded literally ('+' stays '+'); `value` is empty for "?key"
// and an empty text for "?key=".
struct QueryItem {
    std::string name;
    std::optional<std::string> value;
};

// An absolute URL. Two URLs are equal when their texts are.
class Url {
public:
    // Absolute URLs only (scheme required); no trimming.
    static std::optional<Url> parse(std::string_view text);

    std::string_view text() const { return url_.buffer(); }
    std::string_view scheme() const { return url_.scheme(); }
    // Percent-decoded; nothing when the URL has no authority or an empty host.
    std::optional<std::string> host() const;
    // In order; empty when there is no query.
    std::vector<QueryItem> queryItems() const;
    // The same, read as a form's fields: a '+' is a space there.
    std::vector<QueryItem> formQueryItems() const;
    // The value of the first item named exactly `name`, if it has one.
    std::optional<std::string> firstQueryValue(std::string_view name) const;
    boost::urls::url_view components() const { return url_; }

    friend bool operator==(const Url& a, const Url& b) { return a.text() == b.text(); }

private:
    explicit Url(boost::urls::url url) : url_(std::move(url)) {}
    std::vector<QueryItem> items(bool plusIsSpace) const;
    boost::urls::url url_;
};

} // namespace halvio
