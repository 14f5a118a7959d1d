#include "output/picture_header.h"

#include <new>

#include "base/input_file.h"
#include "output/codecs/codec_registry.h"
#include "output/codecs/decode_isolation.h"
#include "output/image_io.h"

namespace output {
namespace {

// Thrown from the size check to leave the reader once the size is known.
class HeaderRead final : public imageops::ImageError {
public:
    HeaderRead() : imageops::ImageError("The header has been read") {}
};

}  // namespace

PictureHeader ReadPictureHeader(const std::filesystem::path& source) {
    const codecs::FormatEntry* format = codecs::FindFormat(source);
    if (!format || !format->reader) return {{}, CannotReadText(source)};
    codecs::Bytes file;
    if (const std::optional<base::InputFailure> failure = base::ReadInputFile(source, file, base::kNoSizeLimit))
        return {{}, CannotOpenText(source, *failure)};
    if (file.empty()) return {{}, "The file is empty"};
    if (codecs::FindIsolatedReader(format->reader)) return {};

    std::optional<imageops::PictureSize> seen;
    try {
        const imageops::SizeApproval stopAtTheSize([&seen](std::int64_t width, std::int64_t height) {
            seen = imageops::PictureSize{width, height};
            throw HeaderRead();
        });
        const codecs::DecodedImage decoded = format->reader(file, {});
        return {imageops::PictureSize{decoded.image.Width(), decoded.image.Height()}, {}};
    } catch (const std::bad_alloc&) {
        if (!seen) return {{}, "Not enough memory to read \"" + source.string() + "\""};
    } catch (const std::exception& error) {
        // Readers wrap the size check's refusal in their own error; the size was seen all the same.
        if (!seen) return {{}, error.what()};
    }
    return {seen, {}};
}

}  // namespace output
