#pragma once

namespace base {

// Sets how the C library's allocator gives memory back; call once, first thing in main.
//
// By default it raises its mapping threshold to the size of every large block freed, up to
// 32 MB, so that after the first picture the quantiser's and the filters' working buffers
// of a few megabytes come from the heap, where freed space is kept and fragments between
// workers: a two-worker GIF batch of 6-megapixel pictures peaked at 215-227 MB against
// 171-190 MB with fixed thresholds, a rotation batch at 175 against 140 MB, for 2-3 % more
// time. Blocks of a megabyte and more are mapped and unmapped on their own; pictures of 8 MB
// and more are reused through the pixel block pool instead.
void KeepHeapTight();

}  // namespace base
