#include "memory_release.h"

#include <malloc.h>

namespace {
// glibc's own starting values; setting them keeps them from growing.
constexpr int mappedBlockBytes = 128 * 1024;
constexpr int trimmedTopBytes = 128 * 1024;
} // namespace

void releaseFreedMemory()
{
    // Every arena, the render thread's included.
    malloc_trim(0);
}

void limitRetainedMemory()
{
    mallopt(M_MMAP_THRESHOLD, mappedBlockBytes);
    mallopt(M_TRIM_THRESHOLD, trimmedTopBytes);
}
