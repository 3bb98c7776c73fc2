#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

namespace halvio::testing {

// Takes over the process's standard error from construction until `release`, so a test can check
// that a backend printed nothing (GLib's warnings and criticals go there).
class StderrCapture {
public:
    StderrCapture() : file_(std::tmpfile()) {
        if (file_ == nullptr)
            return;
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture() { release(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    bool capturing() const { return file_ != nullptr; }

    // Gives standard error back and returns what was written to it meanwhile.
    std::string release() {
        if (file_ == nullptr)
            return {};
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        std::rewind(file_);
        std::string written;
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_))
            written += static_cast<char>(c);
        std::fclose(file_);
        file_ = nullptr;
        return written;
    }

private:
    std::FILE* file_;
    int saved_ = -1;
};

} // namespace halvio::testing
