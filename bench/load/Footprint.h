#pragma once

#include <sys/types.h>

namespace halvio::bench {

// Memory of this process and of the processes it started (the web engine's), in kB.
struct Footprint {
    long rssKb = 0;
    long pssKb = 0;
    // Proportional set size of every living descendant.
    long childrenPssKb = 0;
    int children = 0;

    static Footprint now();
};

// Hands freed heap back to the system, so that what stays is what is still held.
void releaseFreeHeap();

} // namespace halvio::bench
