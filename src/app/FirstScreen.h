#pragma once

#include "platform/Defaults.h"

namespace halvio::app {

// Which screen the last start showed first, kept so that the next start can begin the business
// page's web process before the stored sign-in has been read. Only a guess: the sign-in decides.
struct FirstScreen {
    static constexpr std::string_view key = "startup.businessPage";

    // False on a first run.
    static bool wasBusinessPage(const Defaults& defaults);
    static void keep(Defaults& defaults, bool businessPage);
};

} // namespace halvio::app
