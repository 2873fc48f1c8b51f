#include "memory_release.h"

#include <windows.h>

void releaseFreedMemory()
{
    HeapCompact(GetProcessHeap(), 0);
}
