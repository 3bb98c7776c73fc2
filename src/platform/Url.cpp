#include "platform/Url.h"

#include <boost/url/parse.hpp>

namespace halvio {

std::optional<Url> Url::parse(std::string_view text) {
    auto parsed = boost::urls::parse_uri(text);
    if (!parsed)
        return std::nullopt;
    return Url{boost::urls::url(*parsed)};
}

std::optional<std::string> Url::host() const {
    if (!url_.has_authority() || url_.encoded_host().empty())
        return std::nullopt;
    return url_.host();
}

std::vector<QueryItem> Url::queryItems() const {
    return items(false);
}

std::vector<QueryItem> Url::formQueryItems() const {
    return items(true);
}

std::vector<QueryItem> Url::items(bool plusIsSpace) const {
    std::vector<QueryItem> items;
    if (!url_.has_query())
        return items;
    // Boost.URL 1.81 reads past the end of an empty query that a fragment follows ("?#") when it
    // steps over its one item, an empty name without a value.
    if (url_.encoded_query().empty()) {
        items.push_back({std::string(), std::nullopt});
        return items;
    }
    const boost::urls::url_view view = url_;
    for (const auto& param : view.params(boost::urls::encoding_opts{plusIsSpace})) {
        QueryItem item{param.key, std::nullopt};
        if (param.has_value)
            item.value = param.value;
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<std::string> Url::firstQueryValue(std::string_view name) const {
    for (auto& item : queryItems())
        if (item.name == name)
            return std::move(item.value);
    return std::nullopt;
}

} // namespace halvio
