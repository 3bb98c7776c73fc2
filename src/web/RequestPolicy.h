#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvio::web {

// A request the web process is about to send, as the program's extension there sees it. The
// engine does not tell which frame a request is for; two of its facts do.
struct OutgoingRequest {
    std::string address;
    // The Sec-Fetch-Dest header: "document" for a main frame's page, "iframe", "image" and so on
    // for the rest. The engine sends it only to addresses it trusts (https, localhost).
    std::optional<std::string> fetchDestination;
    // The main frame's address: the one it shows or, once it started loading another, that one.
    std::string pageAddress;
    // For a request that follows a redirect: the address that answered with it.
    std::optional<std::string> redirectedFrom;
};

enum class RequestVerdict {
    Send,
    // Sent to the program's private scheme instead, which hands the address to the browser.
    Divert,
    // A redirect cannot move to another scheme: cancelled, and the address sent to the program.
    CancelAndReport,
};

// The main frame shows the business's pages only: its loads of other hosts leave for the
// browser before anything reaches them. Frames and sub-resources load wherever they are.
// Without business hosts (none known yet) every request is sent.
RequestVerdict decideRequest(const OutgoingRequest& request, const std::vector<std::string>& businessHosts);

// Whether the main frame's page the request asks for carries a sign-in key in its address (the
// business page opened with its key). Its reply must stay out of the engine's disk cache: the
// cache writes a reply a moment after it arrived, so one that arrives as the user signs out would
// outlive the clearing of the website data, key and all.
bool keepOffDisk(const OutgoingRequest& request);

} // namespace halvio::web
