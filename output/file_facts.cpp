#include "output/file_facts.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "base/input_file.h"
#include "imageops/upright.h"
#include "output/codecs/codec_registry.h"
#include "output/codecs/colour_profile.h"
#include "output/codecs/decode_isolation.h"
#include "output/codecs/jpeg.h"
#include "output/image_io.h"
#include "output/picture_header.h"

namespace output {
namespace {

// The longer side becomes side pixels, the shorter keeps the proportion (at least 1 pixel).
void ShrinkToFit(imageops::TImageBuffer& image, int side) {
    const int width = image.Width(), height = image.Height();
    if (width <= side && height <= side) return;
    const auto scaled = [side](int length, int longer) {
        return std::max(1, static_cast<int>((static_cast<std::int64_t>(length) * side + longer / 2) / longer));
    };
    const int longer = std::max(width, height);
    imageops::Resample(image, scaled(width, longer), scaled(height, longer), imageops::TResampleFilter::rfTriangle);
}

void ReadThumbnail(const std::filesystem::path& path, int side, bool upright, FileFacts& facts) {
    const codecs::FormatEntry* format = codecs::FindFormat(path);
    if (!format || !format->reader) {
        facts.failure = CannotReadText(path);
        return;
    }
    codecs::Bytes file;
    if (const std::optional<base::InputFailure> failure = base::ReadInputFile(path, file, base::kNoSizeLimit)) {
        facts.failure = CannotOpenText(path, *failure);
        return;
    }
    if (file.empty()) {
        facts.failure = "The file is empty";
        return;
    }
    try {
        codecs::DecodedImage decoded;
        {
            // Readers check the file's own size first, before anything they decode.
            const imageops::SizeApproval firstSize([&facts](std::int64_t width, std::int64_t height) {
                if (!facts.size) facts.size = imageops::PictureSize{width, height};
            });
            decoded = format->reader == codecs::ReadJpeg ? codecs::ReadJpegReduced(file, side)
                                                         : codecs::Decode(format->reader, file, {});
        }
        // A reader in a worker process checks its size there.
        if (!facts.size) facts.size = imageops::PictureSize{decoded.image.Width(), decoded.image.Height()};
        const codecs::Bytes& icc = decoded.info.iccProfile;
        const bool profiled = codecs::UsesProfile(decoded.image, icc) && !codecs::IsSrgbProfile(icc);
        if (upright && decoded.info.orientation != 1) imageops::TurnUpright(decoded.image, decoded.info.orientation);
        ShrinkToFit(decoded.image, side);
        // In sRGB, as the previews show the picture; the small copy costs little to convert.
        if (profiled) codecs::ConvertToSrgb(decoded.image, icc);
        facts.thumbnail = std::move(decoded.image);
    } catch (const std::bad_alloc&) {
        facts.failure = "Not enough memory to read \"" + path.string() + "\"";
    } catch (const std::exception& error) {  // DecodeError, ImageError, a library's own
        facts.failure = error.what();
    }
}

}  // namespace

FileFacts ReadFileFacts(const std::filesystem::path& path, int side, bool upright) {
    FileFacts facts;
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (!error) facts.bytes = bytes;
    if (side > 0) {
        ReadThumbnail(path, side, upright, facts);
        return facts;
    }
    PictureHeader header = ReadPictureHeader(path, false);  // the size as the file stores it
    facts.size = header.size;
    facts.failure = std::move(header.failure);
    return facts;
}

}  // namespace output
