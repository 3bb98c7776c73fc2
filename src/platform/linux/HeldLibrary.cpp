/*
 * Opens the file on construction and keeps any failure's errno, which load() turns into its
 * message; otherwise load() passes dlopen() the descriptor's /proc name.
 */
#include "platform/linux/HeldLibrary.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace halvio {

// Relies on path_ being declared before file_, so it is filled when open() reads it.
HeldLibrary::HeldLibrary(std::filesystem::path path)
    : path_(std::move(path)), file_(::open(path_.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (file_ < 0)
        openError_ = errno;
}

HeldLibrary::~HeldLibrary() {
    // Libraries already loaded stay mapped after this.
    if (file_ >= 0)
        ::close(file_);
}

void* HeldLibrary::load(int flags, std::string& error) const {
    if (file_ < 0) {
        error = path_.string() + ": " + std::strerror(openError_);
        return nullptr;
    }
    // The open file, whatever now has its name.
    const std::string held = "/proc/self/fd/" + std::to_string(file_);
    void* library = dlopen(held.c_str(), flags);
    if (library == nullptr) {
        // Read once and kept: dlerror() clears its message, so a second call would return null.
        const char* why = dlerror();
        error = path_.string() + ": " + (why != nullptr ? why : "cannot be loaded");
    }
    return library;
}

} // namespace halvio
