#pragma once

namespace base {

// Sets how the C library's allocator gives memory back; call once, first thing in main.
//
// By default it raises its mapping threshold to the size of every large block freed, up to
// 32 MB, so that after the first picture the quantiser's and the filters' working buffers
// of a few megabytes come from the heap, where freed space is kept and fragments between
// workers: two-worker batches then peak a fifth or more higher than with fixed thresholds,
// for a few percent of time saved (bench/NOTES.md). Blocks of a megabyte and more are mapped
// and unmapped on their own; large pictures are reused through the pixel block pool instead.
void KeepHeapTight();

}  // namespace base
