#include "platform/linux/HeapTrimming.h"

#include <cstdlib>
#include <initializer_list>
#include <malloc.h>

namespace halvio {

void trimFreedHeapPromptly() {
    // A user who tunes the allocator (to measure it, say) keeps their own settings.
    for (const char* name : {"MALLOC_MMAP_THRESHOLD_", "MALLOC_TRIM_THRESHOLD_", "GLIBC_TUNABLES"}) {
        if (std::getenv(name) != nullptr)
            return;
    }
    // glibc's defaults; setting them at all is what stops their growth.
    constexpr int startingThreshold = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, startingThreshold);
    mallopt(M_TRIM_THRESHOLD, startingThreshold);
}

} // namespace halvio
