#pragma once

#include "platform/ProcessActivity.h"

#include <set>
#include <string>
#include <vector>

namespace halvio::testing {

// Hands out tokens 1, 2, … (or refuses, like a desktop that ignores the request) and tells which
// are held.
class FakeProcessActivity final : public ProcessActivity {
public:
    Token begin(std::string reason) override {
        reasons.push_back(std::move(reason));
        if (refuse)
            return none;
        held.insert(++last_);
        return last_;
    }
    void end(Token token) override {
        ended.push_back(token);
        held.erase(token);
    }

    bool refuse = false;
    std::vector<std::string> reasons;
    std::vector<Token> ended;
    std::set<Token> held;

private:
    Token last_ = 0;
};

} // namespace halvio::testing
