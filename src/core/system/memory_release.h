#pragma once

// Hands the heap's free memory back to the system, after a large part of the scene was deleted: the allocator
// otherwise keeps it resident for later allocations that may never come.
void releaseFreedMemory();

// Called once at start-up: large blocks are always mapped apart and freed space at the heap's end goes back at
// once, instead of the allocator raising both limits after a large block is freed (a reply, a decoded picture)
// and keeping that much resident in every arena for good.
void limitRetainedMemory();
