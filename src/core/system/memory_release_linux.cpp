#include "memory_release.h"

#include <malloc.h>

void releaseFreedMemory()
{
    // Every arena, the render thread's included.
    malloc_trim(0);
}
