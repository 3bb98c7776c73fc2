#pragma once

#include <string>

namespace halvio::web {

// What the program needs of the main web view from outside the screen: the menus reload it and
// the command bridge runs a script in its page.
class ScriptTarget {
public:
    virtual ~ScriptTarget() = default;
    // Runs `script` in the page's main frame; its result and errors are ignored.
    virtual void evaluate(const std::string& script) = 0;
    virtual void reload() = 0;
};

} // namespace halvio::web
