#pragma once

#include "platform/ProcessActivity.h"

#include <glibmm/refptr.h>

namespace Gtk {
class Application;
}

namespace halvio {

// Holds the desktop's idle and suspend inhibitors through the application, which hands the request
// to the session manager. The desktop's cookie is the token. Where no session manager takes the
// request GTK answers 0, which is `none`.
class GtkProcessActivity final : public ProcessActivity {
public:
    explicit GtkProcessActivity(Glib::RefPtr<Gtk::Application> application);

    Token begin(std::string reason) override;
    void end(Token token) override;

private:
    Glib::RefPtr<Gtk::Application> application_;
};

} // namespace halvio
