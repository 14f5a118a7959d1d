#pragma once

#include <filesystem>

namespace app {

// How a run treats what a photograph's file says besides its pixels, kept in section [Config]
// of Config.ini under keys of their own.
struct PhotoOptions {
    bool turnUpright = true;     // a picture whose file records an orientation is turned upright on loading
    bool keepFileDates = false;  // each output gets its source's modification time

    bool operator==(const PhotoOptions&) const = default;
};

// Reads the keys; a file without them gives the defaults above. A value that is not a whole
// number throws ConvertError.
PhotoOptions LoadPhotoOptions(const std::filesystem::path& configIni);

// Writes the keys in one rewrite of the file; throws FileError when it cannot.
void StorePhotoOptions(const std::filesystem::path& configIni, const PhotoOptions& options);

// The options in force, one instance for the whole program: the Options dialog loads and
// stores them, a run and the previews read them.
PhotoOptions& ProgramPhotoOptions();

}  // namespace app
