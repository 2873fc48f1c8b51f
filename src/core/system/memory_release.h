#pragma once

// Hands the heap's free memory back to the system, after a large part of the scene was deleted: the allocator
// otherwise keeps it resident for later allocations that may never come.
void releaseFreedMemory();
