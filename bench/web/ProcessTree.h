#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace halvio::bench {

// A process and all its living descendants at one moment (the web engine's helpers run under
// bubblewrap as grandchildren), with each one's proportional set size.
class ProcessTree {
public:
    struct Member {
        pid_t pid;
        std::string name;
        long pssKb;
    };

    static ProcessTree of(pid_t root);

    const std::vector<Member>& members() const { return members_; }
    long totalPssKb() const;
    // "name size, …" in MB, one entry per program name, largest first.
    std::string breakdown() const;

private:
    std::vector<Member> members_;
};

} // namespace halvio::bench
