#include "notifier/AgentAutostart.h"

#include "notifier/NotifierBuildSettings.h"

#include <cerrno>
#include <cstring>
#include <glib.h>
#include <glib/gstdio.h>

namespace halvio::notifier {

namespace {

// Characters the Exec key reserves: an argument holding one is quoted.
constexpr std::string_view reservedInExec = " \t\n\"'\\><~|&;$*?#()`";

bool nameable(std::string_view path) {
    if (path.empty() || path.front() != '/' ||
        !g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr))
        return false;
    // A '%' would have to be written "%%", which GLib's reader takes for part of the file's name
    // and then drops the entry as naming no program.
    for (const unsigned char c : path) {
        if (c < 0x20 || c == 0x7f || c == '%')
            return false;
    }
    return true;
}

// The path as the one argument of an Exec line: quoted when it holds a reserved character.
std::string execArgument(std::string_view path) {
    const bool quoted = path.find_first_of(reservedInExec) != std::string_view::npos;
    std::string argument = quoted ? "\"" : "";
    for (const char c : path) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\'))
            argument += '\\';
        argument += c;
    }
    if (quoted)
        argument += '"';
    return argument;
}

// A value of the key-file format: its own escape for the backslash comes on top of the Exec
// quoting.
std::string keyFileValue(std::string_view text) {
    std::string value;
    for (const char c : text) {
        if (c == '\\')
            value += '\\';
        value += c;
    }
    return value;
}

} // namespace

std::optional<std::string> AgentAutostart::entryText(std::string_view agentPath) {
    if (!nameable(agentPath))
        return std::nullopt;
    // TryExec: after the program is removed, the entry left in the user's folder starts nothing.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Halvio Notifications\n"
           "Comment=Delivers scheduled Halvio notifications while Halvio is closed\n"
           "TryExec=" +
           keyFileValue(agentPath) + "\nExec=" + keyFileValue(execArgument(agentPath)) +
           "\n"
           "NoDisplay=true\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

AgentAutostart AgentAutostart::forThisUser(std::string agentPath) {
    return AgentAutostart(g_get_user_config_dir(), std::move(agentPath));
}

AgentAutostart::AgentAutostart(std::string configFolder, std::string agentPath)
    : folder_(std::move(configFolder) + "/autostart"),
      path_(folder_ + "/" + std::string(build::notifier::busName) + ".desktop"),
      agentPath_(std::move(agentPath)) {}

bool AgentAutostart::write() const {
    const auto text = entryText(agentPath_);
    if (!text) {
        g_warning("The notification agent's path cannot be named in an autostart entry");
        return false;
    }
    if (g_mkdir_with_parents(folder_.c_str(), 0700) != 0) {
        const int failure = errno;
        g_warning("Could not make the autostart folder: %s", std::strerror(failure));
        return false;
    }
    // Written beside and renamed over: a link planted at the path is replaced, never followed.
    GError* error = nullptr;
    if (!g_file_set_contents_full(path_.c_str(), text->data(), static_cast<gssize>(text->size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0644, &error)) {
        g_warning("Could not write the notification agent's autostart entry: %s", error->message);
        g_error_free(error);
        return false;
    }
    return true;
}

bool AgentAutostart::remove() const {
    // Unlinked, not followed: a link there goes, never what it points to.
    if (g_unlink(path_.c_str()) == 0 || errno == ENOENT)
        return true;
    const int failure = errno;
    g_warning("Could not remove the notification agent's autostart entry: %s", std::strerror(failure));
    return false;
}

} // namespace halvio::notifier
