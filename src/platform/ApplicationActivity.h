#pragma once

#include <sigc++/signal.h>

namespace halvio {

// Whether the program as a whole is the one the user works in: it becomes active when one of its
// windows gets the focus and resigns when none has it. Focus moving between its own windows is
// neither.
class ApplicationActivity {
public:
    virtual ~ApplicationActivity() = default;
    sigc::signal<void()>& becameActive() { return becameActive_; }
    sigc::signal<void()>& resignedActive() { return resignedActive_; }

protected:
    sigc::signal<void()> becameActive_;
    sigc::signal<void()> resignedActive_;
};

} // namespace halvio
