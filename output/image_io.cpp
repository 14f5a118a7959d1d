/*
 * Loads a picture file into TImageIO and saves it again in the format the target path names.
 * LoadFromFile resets the per-file state, decodes, turns the picture upright when asked and reads
 * its metadata, then keeps the ICC profile, resolution and sample layout for saving. SaveToFile
 * opens an atomic file, and Encode chooses how metadata travels: as attachments for formats that
 * take them, written into the finished bytes for others, or left out with a note.
 * EncodeWithProfile then keeps the profile, writes from an sRGB copy or converts the held picture,
 * and Write encodes and reports whether the profile went in. Decoding and encoding faults end in
 * Abort with a reason; file system faults throw.
 */
#include "output/image_io.h"

#include <cerrno>
#include <cmath>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "base/input_file.h"
#include "imageops/upright.h"
#include "output/codecs/attachments.h"
#include "output/codecs/codec_registry.h"
#include "output/codecs/colour_profile.h"
#include "output/codecs/decode_isolation.h"
#include "output/codecs/profile_embed.h"

namespace output {
namespace {

using codecs::Bytes;

std::string ExtensionText(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    // "photo.xyz" gives with the extension ".xyz".
    return extension.empty() ? "without an extension" : "with the extension \"" + extension + "\"";
}

// The whole file; FileIOError "Cannot open file" when it cannot be opened or read, or is
// not a regular file (a pipe would hold the run, a device never end).
Bytes ReadWholeFile(const std::filesystem::path& path) {
    Bytes bytes;
    if (const std::optional<base::InputFailure> failure = base::ReadInputFile(path, bytes, base::kNoSizeLimit))
        throw FileIOError(CannotOpenText(path, *failure));
    return bytes;
}

}  // namespace

std::string CannotReadText(const std::filesystem::path& path) {
    return "Files " + ExtensionText(path) + " cannot be read";
}

std::string CannotWriteText(const std::filesystem::path& path) {
    return "Files " + ExtensionText(path) + " cannot be written";
}

// Only records the reason; callers return straight after, so an aborted load leaves the held
// picture as it was.
void TImageIO::Abort(std::string reason) {
    m_aborting = true;
    m_reason = std::move(reason);
}

void TImageIO::LoadFromFile(const std::filesystem::path& path) {
    // Clears the previous file's state first, so an early Abort leaves no stale profile, notes or
    // metadata behind.
    m_aborting = false;
    m_reason.clear();
    Profile.clear();
    Notes.clear();
    m_metadata = PhotoMetadata();
    m_turned = false;
    const codecs::FormatEntry* format = codecs::FindFormat(path);
    if (!format || !format->reader) return Abort(CannotReadText(path));

    Progress(0);
    // Throws FileIOError instead of aborting: a file that cannot be opened is a file system fault,
    // not a decoding one.
    const Bytes file = ReadWholeFile(path);
    if (file.empty()) return Abort("The file is empty");
    codecs::DecodedImage decoded;
    try {
        decoded = codecs::Decode(format->reader, file, OnProgress);
        if (Upright && decoded.info.orientation != 1) {
            imageops::TurnUpright(decoded.image, decoded.info.orientation);
            // Orientations 5 to 8 swap the sides, so the two resolutions swap too; m_turned later
            // tells the metadata corrections that the picture was turned.
            if (decoded.info.orientation >= 5) std::swap(decoded.info.dpiX, decoded.info.dpiY);
            m_turned = true;
            Notes.push_back("turned upright (orientation " + std::to_string(decoded.info.orientation) + ")");
        }
        if (Metadata != app::MetadataUse::Remove) {
            // Metadata is read from the file first; only when that yields nothing are the EXIF and
            // XMP blocks the decoder found used.
            m_metadata = PhotoMetadata::Read(file);
            if (m_metadata.Empty()) m_metadata = PhotoMetadata::FromBlocks(decoded.info.exif, decoded.info.xmp);
        }
    } catch (const std::bad_alloc&) {
        return Abort("Not enough memory to read \"" + path.string() + "\"");
    } catch (const std::exception& error) {  // DecodeError, ImageError, a library's own (GDCM)
        return Abort(error.what());
    }
    // The profile is kept only when UsesProfile accepts it for this picture; otherwise Profile
    // stays empty from the reset.
    if (codecs::UsesProfile(decoded.image, decoded.info.iccProfile)) Profile = std::move(decoded.info.iccProfile);
    m_view.Bitmap() = std::move(decoded.image);
    m_sourceDpiX = decoded.info.dpiX;
    m_sourceDpiY = decoded.info.dpiY;
    Params.BITSPERSAMPLE = decoded.info.bitsPerSample;
    Params.SAMPLESPERPIXEL = decoded.info.samplesPerPixel;
    // Copied only when both axes are known, else Params keeps its DPI; 299.6 rounds to 300.
    if (decoded.info.dpiX > 0 && decoded.info.dpiY > 0) {
        Params.DPIX = static_cast<int>(std::lround(decoded.info.dpiX));
        Params.DPIY = static_cast<int>(std::lround(decoded.info.dpiY));
    }
    Progress(100);
}

void TImageIO::ConvertToSrgb() {
    if (Profile.empty()) return;
    ConvertFromProfile(m_view.Bitmap());
    Profile.clear();
}

void TImageIO::ConvertFromProfile(imageops::TImageBuffer& image) {
    // Converts only a profile that is not already sRGB, and notes it only when the conversion
    // succeeds, naming the profile's description when it has one.
    if (!codecs::IsSrgbProfile(Profile) && codecs::ConvertToSrgb(image, Profile)) {
        const std::string name = codecs::ProfileDescription(Profile);
        Notes.push_back("converted to sRGB from " + (name.empty() ? std::string("its colour profile") : name));
    }
}

codecs::Bytes TImageIO::Encode(codecs::WriterFn writer) {
    const bool keepMetadata = Metadata != app::MetadataUse::Remove;
    // With metadata removed, Params' own DPI is used; otherwise the source's resolution, when both
    // axes are known, replaces it.
    if (!keepMetadata) return EncodeWithProfile(writer, Params, {});
    TIOParams params = Params;
    if (m_sourceDpiX > 0 && m_sourceDpiY > 0) {
        params.DPIX = static_cast<int>(std::lround(m_sourceDpiX));
        params.DPIY = static_cast<int>(std::lround(m_sourceDpiY));
    }
    if (m_metadata.Empty()) return EncodeWithProfile(writer, params, {});
    const bool withoutLocation = Metadata == app::MetadataUse::KeepWithoutLocation;
    const imageops::TImageBuffer& image = m_view.Bitmap();
    const PhotoMetadata::Corrections corrections{image.Width(), image.Height(), m_turned, withoutLocation};
    const char* kept = withoutLocation ? "metadata kept without location" : "metadata kept";
    // The picture is never lost over its metadata: it is written without.
    if (codecs::AttachingFormatOf(writer)) {
        const PhotoMetadata::Encoded encoded = m_metadata.Encode(corrections);
        Bytes bytes = EncodeWithProfile(writer, params, encoded);
        Notes.push_back(encoded.failure.empty() ? std::string(kept) : "metadata left out: " + encoded.failure);
        return bytes;
    }
    Bytes bytes = EncodeWithProfile(writer, params, {});
    if (!PhotoMetadata::Writable(writer)) {
        Notes.push_back("metadata left out: the format cannot hold it");
        return bytes;
    }
    const std::string failure = m_metadata.WriteInto(bytes, corrections);
    Notes.push_back(failure.empty() ? std::string(kept) : "metadata left out: " + failure);
    return bytes;
}

codecs::Bytes TImageIO::EncodeWithProfile(codecs::WriterFn writer, const TIOParams& params,
                                          const PhotoMetadata::Encoded& metadata) {
    bool tagged = false;
    // No profile: the picture is written without one.
    if (Profile.empty()) return Write(writer, m_view.Bitmap(), params, {}, metadata, tagged);
    if (Profiles == app::ColourProfiles::Keep) {
        // Writing with the profile is tried only when the format can hold its colour space; tagged
        // false means it did not go in, and the code falls through to sRGB.
        if (codecs::HoldsProfile(writer, codecs::SpaceOfProfile(Profile))) {
            Bytes bytes = Write(writer, m_view.Bitmap(), params, Profile, metadata, tagged);
            // A file whose pixels are not of the profile's colour model (an RGB profile and a grey
            // or CMYK JPEG, a grey profile and a colour PNG) is written again from sRGB.
            if (tagged) return bytes;
        }
        // The picture keeps its pixels and profile for the next format written from the same
        // read (photerra-cli --format gif,png); this one is written from an sRGB copy.
        if (codecs::IsSrgbProfile(Profile)) return EncodeSrgb(writer, m_view.Bitmap(), params, metadata);
        // A copy is converted, so the held picture keeps its pixels and Profile for a later save.
        imageops::TImageBuffer srgb = m_view.Bitmap();
        ConvertFromProfile(srgb);
        return EncodeSrgb(writer, srgb, params, metadata);
    }
    // When profiles are not kept, the held picture itself is converted and Profile cleared, so
    // later saves need no conversion.
    ConvertToSrgb();
    return EncodeSrgb(writer, m_view.Bitmap(), params, metadata);
}

codecs::Bytes TImageIO::EncodeSrgb(codecs::WriterFn writer, const imageops::TImageBuffer& image,
                                   const TIOParams& params, const PhotoMetadata::Encoded& metadata) {
    // Says so where the format can, unless its files say sRGB by themselves.
    const codecs::AttachingFormat* attaching = codecs::AttachingFormatOf(writer);
    // An sRGB profile is attached only where the format can hold an RGB profile and, for attaching
    // formats, does not already state sRGB.
    const bool says =
        codecs::HoldsProfile(writer, codecs::ProfileSpace::Rgb) && !(attaching && attaching->describesSrgb);
    bool tagged = false;
    return Write(writer, image, params, says ? codecs::SrgbProfile() : codecs::ByteView(), metadata, tagged);
}

codecs::Bytes TImageIO::Write(codecs::WriterFn writer, const imageops::TImageBuffer& image, const TIOParams& params,
                              codecs::ByteView icc, const PhotoMetadata::Encoded& metadata, bool& tagged) {
    if (const codecs::AttachingFormat* attaching = codecs::AttachingFormatOf(writer)) {
        // For attaching formats tagged is true whenever a profile was passed; for the rest it is
        // what EmbedProfile reports.
        tagged = !icc.empty();
        return attaching->write(image, params, OnProgress, {icc, metadata.exif, metadata.xmp});
    }
    Bytes bytes = writer(image, params, OnProgress);
    tagged = !icc.empty() && codecs::EmbedProfile(writer, bytes, icc);
    return bytes;
}

void TImageIO::SaveToFile(const std::filesystem::path& path, base::Placement placement) {
    m_aborting = false;
    m_reason.clear();
    const codecs::FormatEntry* format = codecs::FindFormat(path);
    if (!format || !format->writer) return Abort(CannotWriteText(path));
    // Replacing a write-protected file is refused before anything is created.
    if (placement == base::Placement::Replace && base::IsWriteProtected(path))
        throw FileIOError(std::string(kWriteProtectedText));

    Progress(0);
    std::optional<base::AtomicFile> file;
    try {
        file.emplace(path);
    } catch (const std::system_error& error) {
        // The AtomicFile constructor's system error code goes into the message.
        throw FileIOError(CannotCreateText(path, error.code().value()));
    }
    Bytes bytes;
    try {
        bytes = Encode(format->writer);
    } catch (const std::bad_alloc&) {
        return Abort("Not enough memory to write \"" + path.string() + "\"");
    } catch (const std::exception& error) {  // DecodeError, ImageError
        return Abort(error.what());
    }
    // errno is reset so a value read after fwrite or fflush comes from them; when they set none,
    // EIO is reported instead.
    errno = 0;
    // Empty output writes nothing and counts as written.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file->Stream()) == bytes.size();
    if (!written || std::fflush(file->Stream()) != 0) throw FileIOError(CannotCreateText(path, errno ? errno : EIO));
    errno = 0;
    if (!file->Commit(placement)) {
        // With KeepExisting, EEXIST means a file is already there; it becomes TargetExistsError so
        // callers can tell it from other faults.
        if (errno == EEXIST && placement == base::Placement::KeepExisting)
            throw TargetExistsError(CannotCreateText(path, EEXIST));
        throw FileIOError(CannotCreateText(path, errno ? errno : EIO));
    }
    Progress(100);
}

}  // namespace output
