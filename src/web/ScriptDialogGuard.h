#pragma once

#include <chrono>
#include <optional>

namespace halvio::web {

// Keeps a page that opens dialog after dialog (`for (;;) alert(1)`) from locking the user out, as
// browsers do: a dialog that follows the page's last one within `burst` offers to stop further
// dialogs; once stopped, the page's dialogs answer at once (an alert returns, a confirm is false,
// a prompt null) until the page loads again. The page's window.print() opens GTK's print dialog,
// which has no room for that choice: a print asked for within `burst` of the last one's end, or
// while the page is stopped, is not shown.
class ScriptDialogGuard {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    static constexpr std::chrono::seconds burst{3};

    // Whether the dialog the page asks for now should offer the choice to stop.
    bool offersStop(TimePoint now) const;
    bool stopped() const { return stopped_; }

    // A dialog of the page was answered; `stop` when the user chose to stop further ones.
    void answered(TimePoint now, bool stop);
    // Whether the print dialog the page asks for now is shown.
    bool allowsPrint(TimePoint now) const;
    // The page's print dialog was answered.
    void printed(TimePoint now);

    // A new document: a fresh start.
    void pageLoaded();

private:
    std::optional<TimePoint> lastAnswered_;
    std::optional<TimePoint> lastPrinted_;
    bool stopped_ = false;
};

} // namespace halvio::web
