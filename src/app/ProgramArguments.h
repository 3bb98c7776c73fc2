#pragma once

#include <string>
#include <vector>

namespace halvio::app {

// The program's arguments, copied for its own use. Addresses handed in on the command line may
// hold a sign-in key, and every local user can read a process's arguments for as long as it runs
// (`ps`, /proc/PID/cmdline): so every argument but the options is blanked where the system keeps
// it, once copied.
class ProgramArguments {
public:
    ProgramArguments(int argc, char* argv[]);
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    // For a parser that may rearrange them (GApplication's, GTK's).
    int& count() { return count_; }
    char**& values() { return pointers_; }

private:
    std::vector<std::string> copies_;
    std::vector<char*> storage_;
    int count_ = 0;
    char** pointers_ = nullptr;
};

} // namespace halvio::app
