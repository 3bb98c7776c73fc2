/*
 * Builds per-user folder paths from GLib's base directories and, separately, brings one folder to
 * mode 0700, creating it first if needed.
 */
#include "platform/linux/PrivateFolders.h"

#include <cerrno>
#include <glib.h>
#include <sys/stat.h>

namespace halvio {

std::vector<std::filesystem::path> programFolders() {
    const std::filesystem::path name = g_get_prgname() != nullptr ? g_get_prgname() : "halvio";
    return {std::filesystem::path(g_get_user_config_dir()) / name,
            std::filesystem::path(g_get_user_data_dir()) / name,
            std::filesystem::path(g_get_user_cache_dir()) / name};
}

bool makePrivateFolder(const std::filesystem::path& folder) {
    // An existing folder also counts as success here and keeps its old mode, hence the separate
    // mode check below.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        g_warning("Cannot make %s: %s", folder.c_str(), g_strerror(errno));
        return false;
    }
    struct stat status {};
    // Not followed: a link there is not ours to change.
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    // The mask includes the setuid, setgid and sticky bits, so 02700 goes on to chmod just as 0755
    // does.
    if ((status.st_mode & 07777) == 0700)
        return true;
    if (chmod(folder.c_str(), 0700) != 0) {
        g_warning("Cannot make %s private: %s", folder.c_str(), g_strerror(errno));
        return false;
    }
    return true;
}

} // namespace halvio
