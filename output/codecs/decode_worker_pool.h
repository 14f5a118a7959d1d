#pragma once

#include "output/codecs/decode_isolation.h"

namespace output::codecs {

// Decodes the file with the reader in a photerra-decode process of its own: one started for
// the purpose, or one a call before left idle. Each call has its worker to itself, so several
// threads decode side by side. A worker that crashed, timed out or answered nonsense is ended
// and never used again. Limits, from the environment where it sets them:
//   PHOTERRA_DECODE_SECONDS    most seconds one file may take (default 120)
//   PHOTERRA_DECODE_MEMORY_MB  most memory one file may take besides the worker's program
//                              (default: what the largest picture the program accepts
//                              could need, but no more than the machine has)
DecodedImage DecodeInWorker(const IsolatedReader& reader, ByteView file, const ProgressFn& progress);

}  // namespace output::codecs
