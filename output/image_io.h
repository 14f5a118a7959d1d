#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/photo_options.h"
#include "base/atomic_write.h"
#include "imageops/image_view.h"
#include "output/codecs/codec_registry.h"
#include "output/io_params.h"
#include "output/photo_metadata.h"

namespace output {

inline constexpr std::string_view kWriteProtectedText = "The file is write-protected";

// Thrown by SaveToFile when it was to keep an existing file and found the name taken.
class TargetExistsError : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// Why a file of this name cannot be read, or written: no format has its extension, or the
// format has no reader (writer).
std::string CannotReadText(const std::filesystem::path& path);
std::string CannotWriteText(const std::filesystem::path& path);

// Reads and writes the image of one view. The format is chosen by the file name's extension
// alone, compared in lower case.
//
// A file that cannot be opened or created throws FileIOError with the user's text. Everything
// else that goes wrong (an unknown extension, a format without reader or writer, a file that
// does not decode, an image the format cannot hold) sets the abort flag and a reason instead,
// and leaves the view or the target file as they were.
class TImageIO {
public:
    explicit TImageIO(imageops::TImageView& view) : m_view(view) {}
    TImageIO(const TImageIO&) = delete;
    TImageIO& operator=(const TImageIO&) = delete;

    // Writers take their settings from here; readers put the file's colour depth and
    // resolution here.
    TIOParams Params;
    // Receives 0..100 while a file is read or written.
    imageops::ProgressFn OnProgress;
    // Whether LoadFromFile turns a picture upright when its file records an orientation (EXIF,
    // TIFF), as a viewer shows it; off, the raster comes as stored.
    bool Upright = false;
    // What SaveToFile does with Profile (app/photo_options.h).
    app::ColourProfiles Profiles = app::ColourProfiles::Keep;
    // The colour profile (ICC bytes) of the loaded picture; empty when it is sRGB by having
    // none. An RGB profile, or a grey one where the picture is grey (codecs::UsesProfile);
    // profiles of other colour models are not kept.
    codecs::Bytes Profile;
    // What SaveToFile does with the loaded file's EXIF, XMP and IPTC (app/photo_options.h);
    // LoadFromFile reads them unless this says Remove. With Keep, a write also takes the
    // source's resolution, where it has one, over Params'.
    app::MetadataUse Metadata = app::MetadataUse::Remove;
    // What loading and saving did to the picture besides reading and writing it, in the
    // user's words ("turned upright (orientation 6)"), for a log's detail; a load starts afresh.
    std::vector<std::string> Notes;

    // Replaces the bitmap of the view's current layer (layer 0 unless a layer was added).
    void LoadFromFile(const std::filesystem::path& path);
    // Converts the view's current layer to sRGB from Profile, which is then empty: what the
    // screen shows. Nothing to do for untagged and sRGB pictures; a profile LittleCMS cannot
    // convert from is dropped and the pixels left as they are.
    void ConvertToSrgb();
    // Writes the bitmap of the view's current layer through a temporary file in the target's
    // folder that takes the target's name only once it is complete. Replacing refuses a
    // write-protected file (FileIOError kWriteProtectedText) and keeps a replaced file's
    // permissions; KeepExisting throws TargetExistsError where a file has the name by then.
    // A picture with a profile gets it written in, or is written converted to sRGB as Profiles
    // and the format say: with Keep, from a converted copy, so that the view keeps its pixels
    // and profile for further formats; with Convert, converted in place (ConvertToSrgb).
    void SaveToFile(const std::filesystem::path& path, base::Placement placement = base::Placement::Replace);

    // Whether the last load or save did not happen, and why.
    bool Aborting() const { return m_aborting; }
    const std::string& AbortReason() const { return m_reason; }

private:
    void Abort(std::string reason);
    codecs::Bytes Encode(codecs::WriterFn writer);
    codecs::Bytes EncodeWithProfile(codecs::WriterFn writer, const TIOParams& params,
                                    const PhotoMetadata::Encoded& metadata);
    codecs::Bytes EncodeSrgb(codecs::WriterFn writer, const imageops::TImageBuffer& image, const TIOParams& params,
                             const PhotoMetadata::Encoded& metadata);
    // The image written with a profile (none when empty), and the metadata for the formats that
    // take it while encoding; `tagged` says whether the file took the profile (a JPEG, PNG or
    // TIFF of another colour model than the profile's does not).
    codecs::Bytes Write(codecs::WriterFn writer, const imageops::TImageBuffer& image, const TIOParams& params,
                        codecs::ByteView icc, const PhotoMetadata::Encoded& metadata, bool& tagged);
    // Converts `image` from Profile to sRGB and notes it; Profile stays.
    void ConvertFromProfile(imageops::TImageBuffer& image);
    void Progress(int percent) const {
        if (OnProgress) OnProgress(percent);
    }

    imageops::TImageView& m_view;
    PhotoMetadata m_metadata;
    bool m_turned = false;    // the loaded picture was turned upright
    double m_sourceDpiX = 0;  // the loaded file's resolution; 0 when it gives none
    double m_sourceDpiY = 0;
    bool m_aborting = false;
    std::string m_reason;
};

}  // namespace output
