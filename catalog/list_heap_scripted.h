#pragma once

// A list heap for tests: it fails on demand, and every reallocation moves the block, so that
// AddressSanitizer catches a stale pointer to the old one.

// Makes the n-th request from now on (1 = the next) fail; 0 never fails.
void FailListHeapAt(int n);
// Blocks allocated and not yet freed.
int LiveListBlocks();
// Reallocations and frees of blocks that this heap did not hand out (or already freed).
int ListHeapMisuses();
