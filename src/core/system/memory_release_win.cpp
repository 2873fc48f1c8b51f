#include "memory_release.h"

#include <windows.h>

void releaseFreedMemory()
{
    HeapCompact(GetProcessHeap(), 0);
}

void limitRetainedMemory()
{
    // The process heap already returns large blocks to the system and keeps no per-thread arenas.
}
