#include "platform/linux/HeapTrimming.h"

#include <malloc.h>

namespace halvio {

void trimFreedHeapPromptly() {
    // glibc's defaults; setting them at all is what stops their growth.
    constexpr int startingThreshold = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, startingThreshold);
    mallopt(M_TRIM_THRESHOLD, startingThreshold);
}

} // namespace halvio
