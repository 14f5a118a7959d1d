#pragma once

#include <filesystem>

namespace app {

// What a run does with a picture's colour profile. Keep: the pixels stay as decoded and the
// profile goes into every output format that can hold one; a format that cannot gets the
// picture converted to sRGB. ConvertToSrgb: every output is converted. The numbers are stored.
enum class ColourProfiles : int { Keep = 0, ConvertToSrgb = 1 };

// What a run does with the EXIF, XMP and IPTC blocks of a photograph's file. Remove: outputs
// carry none (the settings record's resolution, our writers' own fields). Keep: they are
// copied into outputs that can hold them, with the fields that would now be wrong corrected;
// KeepWithoutLocation leaves out every GPS field and place name as well. The numbers are stored.
enum class MetadataUse : int { Remove = 0, Keep = 1, KeepWithoutLocation = 2 };

// How a run treats what a photograph's file says besides its pixels, kept in section [Config]
// of Config.ini under keys of their own.
struct PhotoOptions {
    bool turnUpright = true;     // a picture whose file records an orientation is turned upright on loading
    bool keepFileDates = false;  // each output gets its source's modification time
    ColourProfiles colourProfiles = ColourProfiles::Keep;
    MetadataUse metadata = MetadataUse::Remove;

    bool operator==(const PhotoOptions&) const = default;
};

// Reads the keys; a file without them gives the defaults above, and so does a number that
// names no choice. A value that is not a whole number throws ConvertError.
PhotoOptions LoadPhotoOptions(const std::filesystem::path& configIni);

// Writes the keys in one rewrite of the file; throws FileError when it cannot.
void StorePhotoOptions(const std::filesystem::path& configIni, const PhotoOptions& options);

// The options in force, one instance for the whole program: the Options dialog loads and
// stores them, a run and the previews read them.
PhotoOptions& ProgramPhotoOptions();

}  // namespace app
