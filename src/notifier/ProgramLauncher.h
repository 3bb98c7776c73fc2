#pragma once

#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace halvio::notifier {

// Opens the program, as a click on one of its notifications does: through its desktop entry
// (<application id>.desktop) where one is installed, otherwise by activating the application id
// on the session bus, which reaches a running program.
class ProgramLauncher {
public:
    explicit ProgramLauncher(GDBusConnection* bus);
    ~ProgramLauncher();
    ProgramLauncher(const ProgramLauncher&) = delete;
    ProgramLauncher& operator=(const ProgramLauncher&) = delete;

    // `activationToken` lets the desktop give the program's window the focus; it may be empty.
    void open(const std::string& activationToken) const;

private:
    void activateOnBus(const std::string& activationToken) const;

    GDBusConnection* bus_;
};

} // namespace halvio::notifier
