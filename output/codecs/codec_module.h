#pragma once

namespace output::codecs {

// The entry point `entry` of the codec module `name` (libphoterra-NAME.so), opened the first
// time it is asked for and kept open. Modules are looked for beside the program (modules/, or
// ../modules/ for the tests and benchmarks of a build tree), in the library folder of the
// installation the program lies in, and in the library folder it was configured to install
// to. Throws DecodeError naming what is missing.
void* CodecModuleEntry(const char* name, const char* entry);

}  // namespace output::codecs
