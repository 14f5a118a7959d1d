/*
 * Decodes the first frame of a DICOM file into a 24-bit RGB buffer, using a frame reader looked up
 * through CodecModuleEntry. The reader fills a DicomFrame with the size, the sample layout and a
 * raw sample buffer. Grey frames are scanned twice: once for their smallest and largest values,
 * and once to stretch each sample onto 0..255. Three-sample frames are read either interleaved or
 * planar, and are converted from YCbCr when the frame says so. Progress is reported at 60 once the
 * reader returns and at 100 at the end.
 */
#include "output/codecs/dicom.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "imageops/colour_math.h"
#include "output/codecs/codec_image.h"
#include "output/codecs/codec_module.h"
#include "output/codecs/modules/module_frames.h"

namespace output::codecs {
namespace {

using imageops::TRGB;

// Sample i of a grey frame of 1, 2 or 4 bytes a sample as a signed 64-bit value.
std::int64_t GreySample(const std::vector<char>& buffer, std::size_t i, int bytes, bool isSigned) {
    // Single bytes are reinterpreted as int8_t when signed, so 0xFF becomes -1 rather than 255.
    if (bytes == 1) {
        const auto v = static_cast<std::uint8_t>(buffer[i]);
        return isSigned ? static_cast<std::int8_t>(v) : v;
    }
    if (bytes == 2) {
        std::uint16_t v = 0;
        std::memcpy(&v, buffer.data() + i * 2, 2);  // GDCM hands out host byte order
        return isSigned ? static_cast<std::int16_t>(v) : v;
    }
    // Any byte count other than 1 or 2 is read as 4 bytes; i counts samples, so the byte offset is
    // i * 4.
    std::uint32_t v = 0;
    std::memcpy(&v, buffer.data() + i * 4, 4);
    return isSigned ? static_cast<std::int32_t>(v) : v;
}

}  // namespace

DecodedImage ReadDicom(ByteView file, const ProgressFn& progress) {
    const auto read =
        reinterpret_cast<modules::ReadDicomFrameFn>(CodecModuleEntry(modules::kDicomModule, modules::kReadDicomFrame));
    modules::DicomFrame frame;
    std::string error;
    // A false return leaves its reason in error, which is thrown unchanged as the DecodeError
    // text.
    if (!read(file.data(), file.size(), imageops::PixelLimit() * 8, DecodeSizeRefusal, frame, error))
        throw DecodeError(error);
    if (progress) progress(60);

    const std::int64_t width = frame.width, height = frame.height;
    const int samples = frame.samples, bits = frame.bitsAllocated;
    const std::vector<char>& buffer = frame.buffer;
    DecodedImage result;
    // This reports the stored bits, while the allocated bits pick the sample width below; for
    // example, 12 bits stored in 16 allocated report 12 but are read as 2-byte samples.
    result.info.bitsPerSample = frame.bitsStored;
    result.info.samplesPerPixel = samples;
    result.image.Allocate(static_cast<int>(width), static_cast<int>(height), imageops::TPixelFormat::pf24RGB);
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    if (samples == 1) {
        const int byteCount = bits / 8;
        const bool isSigned = frame.isSigned;
        std::int64_t low = std::numeric_limits<std::int64_t>::max(), high = std::numeric_limits<std::int64_t>::min();
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::int64_t v = GreySample(buffer, i, byteCount, isSigned);
            low = std::min(low, v), high = std::max(high, v);
        }
        // At least 1, so a flat image with high == low divides by 1 and maps every pixel to 0, or
        // to 255 when inverted.
        const std::int64_t range = std::max<std::int64_t>(high - low, 1);
        const bool invert = frame.monochrome1;
        for (std::size_t i = 0; i < pixels; ++i) {
            // This is a linear stretch with rounding. With low 100 and high 1100 (range 1000), a
            // sample of 600 gives (500 * 255 + 500) / 1000 = 128.
            int v = static_cast<int>(((GreySample(buffer, i, byteCount, isSigned) - low) * 255 + range / 2) / range);
            // MONOCHROME1 frames are flipped after the stretch, so their lowest value comes out
            // white.
            if (invert) v = 255 - v;
            const auto g = static_cast<std::uint8_t>(v);
            // Sample i lands in row i / width, column i % width.
            result.image.RgbLine(static_cast<int>(i / width))[i % width] = TRGB{g, g, g};
        }
    } else {
        const bool planar = frame.planar;
        const bool ybr = frame.ybr;
        // Colour samples are read as single bytes, one per component.
        const auto* data = reinterpret_cast<const std::uint8_t*>(buffer.data());
        for (std::size_t i = 0; i < pixels; ++i) {
            int c0, c1, c2;
            // Planar data holds all first components, then all second, then all third, each plane
            // being pixels long; otherwise the three components of a pixel sit together.
            if (planar)
                c0 = data[i], c1 = data[pixels + i], c2 = data[2 * pixels + i];
            else
                c0 = data[3 * i], c1 = data[3 * i + 1], c2 = data[3 * i + 2];
            if (ybr) {
                // Full-range YCbCr to RGB with chroma centred on 128. For example, Y 100, Cb 128,
                // Cr 228 gives R = 100 + 140.2 → 240, G = 100 − 71.4 → 29, B = 100.
                const double y = c0, cb = c1 - 128.0, cr = c2 - 128.0;
                c0 = imageops::ClampByte(imageops::Round(y + 1.402 * cr));
                c1 = imageops::ClampByte(imageops::Round(y - 0.344136 * cb - 0.714136 * cr));
                c2 = imageops::ClampByte(imageops::Round(y + 1.772 * cb));
            }
            // TRGB takes blue first, so c2 (blue) comes first and c0 (red) last.
            result.image.RgbLine(static_cast<int>(i / width))[i % width] =
                TRGB{static_cast<std::uint8_t>(c2), static_cast<std::uint8_t>(c1), static_cast<std::uint8_t>(c0)};
        }
    }
    if (progress) progress(100);
    return result;
}

}  // namespace output::codecs
