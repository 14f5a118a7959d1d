#include "output/picture_header.h"

#include <new>
#include <utility>

#include "base/input_file.h"
#include "output/codecs/codec_image.h"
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

// Headers sit in the first kilobytes, or after an EXIF block with its preview picture: reading
// this much first spares reading whole photos only to learn their size. A file whose size lies
// further in (a TIFF with its directory at the end) is then read whole.
constexpr std::uint64_t kHeadBytes = std::uint64_t{256} << 10;

// The picture size the reader checks in `file`, as shown with TImageIO::Upright = `upright`,
// or why it failed before that.
PictureHeader ReadSize(const codecs::FormatEntry& format, const codecs::Bytes& file,
                       const std::filesystem::path& source, bool upright) {
    std::optional<imageops::PictureSize> seen;
    const codecs::OrientationWatch orientation;
    // Orientations 5..8 stand the stored raster on its side.
    const auto shown = [&orientation, upright](imageops::PictureSize size) {
        if (upright && orientation.Seen() >= 5) std::swap(size.width, size.height);
        return size;
    };
    try {
        const imageops::SizeApproval stopAtTheSize([&seen](std::int64_t width, std::int64_t height) {
            seen = imageops::PictureSize{width, height};
            throw HeaderRead();
        });
        const codecs::DecodedImage decoded = format.reader(file, {});
        return {shown(imageops::PictureSize{decoded.image.Width(), decoded.image.Height()}), {}};
    } catch (const std::bad_alloc&) {
        if (!seen) return {{}, "Not enough memory to read \"" + source.string() + "\""};
    } catch (const std::exception& error) {
        // Readers wrap the size check's refusal in their own error; the size was seen all the same.
        if (!seen) return {{}, error.what()};
    }
    return {shown(*seen), {}};
}

}  // namespace

PictureHeader ReadPictureHeader(const std::filesystem::path& source, bool upright) {
    const codecs::FormatEntry* format = codecs::FindFormat(source);
    if (!format || !format->reader) return {{}, CannotReadText(source)};
    codecs::Bytes file;
    if (const std::optional<base::InputFailure> failure = base::ReadInputFileStart(source, file, kHeadBytes))
        return {{}, CannotOpenText(source, *failure)};
    if (file.empty()) return {{}, "The file is empty"};
    if (const codecs::IsolatedReader* isolated = codecs::FindIsolatedReader(format->reader);
        isolated && !isolated->headerHere)
        return {};
    if (file.size() == kHeadBytes) {
        PictureHeader header = ReadSize(*format, file, source, upright);
        if (header.size) return header;
        if (const std::optional<base::InputFailure> failure = base::ReadInputFile(source, file, base::kNoSizeLimit))
            return {{}, CannotOpenText(source, *failure)};
    }
    return ReadSize(*format, file, source, upright);
}

}  // namespace output
