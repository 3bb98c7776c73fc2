/*
 * Builds the program's user agent by trimming the engine's Safari and Version tokens from the end
 * and appending its own name.
 */
#include "web/UserAgent.h"

namespace halvio::web {

namespace {

// Drops a trailing "<name>/<version>" token when its name is `name`.
bool dropTrailingToken(std::string& agent, std::string_view name) {
    const auto space = agent.rfind(' ');
    const auto token = std::string_view(agent).substr(space == std::string::npos ? 0 : space + 1);
    if (!token.starts_with(std::string(name) + "/"))
        return false;
    agent.erase(space == std::string::npos ? 0 : space);
    return true;
}

} // namespace

std::string userAgentFor(std::string_view engineUserAgent) {
    std::string agent(engineUserAgent);
    while (!agent.empty() && agent.back() == ' ')
        agent.pop_back();
    // "X Version/17.0 Safari/605.1" becomes "X Version/17.0", then "X"; when Safari is not the
    // last token, Version stays too.
    if (dropTrailingToken(agent, "Safari"))
        dropTrailingToken(agent, "Version");
    if (!agent.empty())
        agent += ' ';
    return agent + std::string(applicationNameForUserAgent);
}

} // namespace halvio::web
