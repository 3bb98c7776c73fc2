#pragma once

namespace halvio::web {

// What the web view does when the screen is redrawn with a reload counter.
enum class ReloadStep { Nothing, LoadAddress, Reload };

// The reload counter last acted upon: each change of the screen's counter reloads once.
class ReloadCounter {
public:
    // `hasPage`: the view has committed a page it can reload; without one the business address
    // is loaded anew.
    ReloadStep update(int token, bool hasPage) {
        if (token == last_)
            return ReloadStep::Nothing;
        last_ = token;
        return hasPage ? ReloadStep::Reload : ReloadStep::LoadAddress;
    }

private:
    int last_ = 0;
};

} // namespace halvio::web
