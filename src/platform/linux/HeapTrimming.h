#pragma once

namespace halvio {

// Keeps glibc's allocator from holding on to freed memory. Left to itself, freeing one large
// block (a window's pixels, a reply) raises the size under which blocks come from the heap and
// the free space the heap keeps at its end to twice that, for the rest of the run: megabytes
// freed but never given back. Fixed at glibc's starting values, freed memory at the heap's end is
// returned at once, unless the user set the allocator's limits themselves. Call it first thing in
// main().
void trimFreedHeapPromptly();

} // namespace halvio
