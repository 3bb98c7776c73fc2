/*
 * Copies the arguments, builds a null-terminated pointer array over the copies, then zeroes the
 * non-option originals.
 */
#include "app/ProgramArguments.h"

#include <cstring>

namespace halvio::app {

ProgramArguments::ProgramArguments(int argc, char* argv[]) {
    for (int index = 0; index < argc && argv[index] != nullptr; ++index)
        copies_.emplace_back(argv[index]);
    // Pointers are taken only once copies_ has stopped growing, since reallocation could move the
    // characters.
    for (auto& copy : copies_)
        storage_.push_back(copy.data());
    storage_.push_back(nullptr);
    count_ = static_cast<int>(copies_.size());
    pointers_ = storage_.data();
    for (int index = 1; index < count_; ++index) {
        if (argv[index][0] != '-')
            std::memset(argv[index], 0, std::strlen(argv[index]));
    }
}

} // namespace halvio::app
