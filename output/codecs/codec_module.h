#pragma once

#include <filesystem>
#include <string>

namespace output::codecs {

// The entry point `entry` of the codec module `name` (libphoterra-NAME.so), opened the first
// time it is asked for and kept open. Modules are looked for beside the program (in its own
// folder, modules/, or ../modules/ for the tests and benchmarks of a build tree), in the
// library folder of the installation the program lies in, and in the library folder it was
// configured to install to. Throws DecodeError naming what is missing.
void* CodecModuleEntry(const char* name, const char* entry);

// The helper program `name`, installed beside the modules and looked for where they are.
// Throws DecodeError saying where it was looked for.
std::filesystem::path FindCodecHelper(const std::string& name);

}  // namespace output::codecs
