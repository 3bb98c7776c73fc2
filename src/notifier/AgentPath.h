#pragma once

#include <string>

namespace halvio::notifier {

// The agent beside a program run from its build tree, else the installed one.
std::string agentPath();

} // namespace halvio::notifier
