#pragma once

namespace imageops {

// The instruction sets the hand-written and compiler-built vector paths are written for.
enum class VectorIsa { Ssse3, Avx2, Avx512Bw, Avx512Vbmi };

// Whether the path for `isa` may run: the processor has it and the environment variable
// PHOTERRA_VECTOR, read once, allows it. PHOTERRA_VECTOR=plain runs only the plain loops,
// =ssse3 allows at most SSSE3, =avx2 at most AVX2; unset (or any other value) allows all the
// processor has. Every path gives the same bytes as the plain one, so the tests run with each
// setting in turn to check the paths a newer processor would never take.
bool UseVectorIsa(VectorIsa isa);

}  // namespace imageops
