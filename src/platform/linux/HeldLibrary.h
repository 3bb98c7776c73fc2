#pragma once

#include <filesystem>
#include <string>

namespace halvio {

// A shared library file held open from the moment it is named, and loaded from that file later.
// Replaced on disk meanwhile (its package upgraded while the program runs), it is still the
// version the running program was built with that loads, not one built against another.
class HeldLibrary {
public:
    explicit HeldLibrary(std::filesystem::path path);
    ~HeldLibrary();
    HeldLibrary(const HeldLibrary&) = delete;
    HeldLibrary& operator=(const HeldLibrary&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // dlopen() of the held file with `flags`; null, with `error` saying why, when it cannot be.
    void* load(int flags, std::string& error) const;

private:
    std::filesystem::path path_;
    int file_ = -1;
    int openError_ = 0;
};

} // namespace halvio
