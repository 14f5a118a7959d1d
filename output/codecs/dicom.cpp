#include "output/codecs/dicom.h"

#include <gdcmImageApplyLookupTable.h>
#include <gdcmImageReader.h>
#include <gdcmTrace.h>

#include <algorithm>
#include <istream>
#include <limits>
#include <mutex>
#include <streambuf>
#include <vector>

#include "imageops/colour_math.h"
#include "output/codecs/codec_util.h"

namespace output::codecs {
namespace {

using imageops::TRGB;

// An input stream over the file's bytes, without a copy.
class ByteStreamBuffer : public std::streambuf {
public:
    explicit ByteStreamBuffer(ByteView bytes) {
        char* begin = reinterpret_cast<char*>(const_cast<std::uint8_t*>(bytes.data()));
        setg(begin, begin, begin + bytes.size());
    }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override {
        const off_type base = direction == std::ios_base::beg ? 0 : direction == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
        return seekpos(pos_type(base + offset), std::ios_base::in);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode) override {
        if (position < 0 || position > egptr() - eback()) return pos_type(off_type(-1));
        setg(eback(), eback() + static_cast<off_type>(position), egptr());
        return position;
    }
};

// Sample i of a grey frame as a signed 64-bit value.
std::int64_t GreySample(const std::vector<char>& buffer, std::size_t i, int bytes, bool isSigned) {
    if (bytes == 1) {
        const auto v = static_cast<std::uint8_t>(buffer[i]);
        return isSigned ? static_cast<std::int8_t>(v) : v;
    }
    std::uint16_t v = 0;
    std::memcpy(&v, buffer.data() + i * 2, 2);  // GDCM hands out host byte order
    return isSigned ? static_cast<std::int16_t>(v) : v;
}

}  // namespace

DecodedImage ReadDicom(ByteView file, const ProgressFn& progress) {
    // GDCM's own warnings and errors would go to standard error; the reason reaches the user.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        gdcm::Trace::WarningOff();
        gdcm::Trace::ErrorOff();
        gdcm::Trace::DebugOff();
    });
    ByteStreamBuffer bytes(file);
    std::istream in(&bytes);
    gdcm::ImageReader reader;
    reader.SetStream(in);
    if (!reader.Read()) throw DecodeError("Not a DICOM image, or a DICOM image this program cannot decode");
    const gdcm::Image* image = &reader.GetImage();
    // Before the palette is applied: that decodes the whole picture the header describes.
    CheckDecodeSize(image->GetDimensions()[0], image->GetDimensions()[1]);
    gdcm::ImageApplyLookupTable lookup;
    if (image->GetPhotometricInterpretation() == gdcm::PhotometricInterpretation::PALETTE_COLOR) {
        lookup.SetInput(*image);
        if (!lookup.Apply()) throw DecodeError("The DICOM palette cannot be applied");
        image = &lookup.GetOutput();
    }

    const unsigned* dims = image->GetDimensions();
    const std::int64_t width = dims[0], height = dims[1];
    CheckDecodeSize(width, height);
    const gdcm::PixelFormat format = image->GetPixelFormat();
    const int samples = format.GetSamplesPerPixel();
    const int bits = format.GetBitsAllocated();
    if ((samples != 1 && samples != 3) || (bits != 8 && bits != 16) || (samples == 3 && bits != 8))
        throw DecodeError("Unsupported DICOM pixel layout: " + std::to_string(samples) + " samples of " +
                          std::to_string(bits) + " bits");
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(width) * height * samples * (bits / 8);
    const std::uint64_t total = image->GetBufferLength();
    // Every frame comes out at once: refuse a buffer far beyond what one picture may take.
    if (total < frameBytes || total > static_cast<std::uint64_t>(imageops::PixelLimit()) * 8)
        throw DecodeError("The DICOM pixel data has an unexpected size");
    std::vector<char> buffer(total);
    if (!image->GetBuffer(buffer.data())) throw DecodeError("The DICOM pixel data cannot be decoded");
    if (progress) progress(60);

    DecodedImage result;
    result.info.bitsPerSample = static_cast<int>(format.GetBitsStored());
    result.info.samplesPerPixel = samples;
    result.image.Allocate(static_cast<int>(width), static_cast<int>(height), imageops::TPixelFormat::pf24RGB);
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    const auto type = image->GetPhotometricInterpretation().GetType();
    if (samples == 1) {
        const int byteCount = bits / 8;
        const bool isSigned = format.GetPixelRepresentation() == 1;
        std::int64_t low = std::numeric_limits<std::int64_t>::max(), high = std::numeric_limits<std::int64_t>::min();
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::int64_t v = GreySample(buffer, i, byteCount, isSigned);
            low = std::min(low, v), high = std::max(high, v);
        }
        const std::int64_t range = std::max<std::int64_t>(high - low, 1);
        const bool invert = type == gdcm::PhotometricInterpretation::MONOCHROME1;
        for (std::size_t i = 0; i < pixels; ++i) {
            int v = static_cast<int>(((GreySample(buffer, i, byteCount, isSigned) - low) * 255 + range / 2) / range);
            if (invert) v = 255 - v;
            const auto g = static_cast<std::uint8_t>(v);
            result.image.RgbLine(static_cast<int>(i / width))[i % width] = TRGB{g, g, g};
        }
    } else {
        const bool planar = image->GetPlanarConfiguration() == 1;
        const bool ybr = type == gdcm::PhotometricInterpretation::YBR_FULL ||
                         type == gdcm::PhotometricInterpretation::YBR_FULL_422;
        const auto* data = reinterpret_cast<const std::uint8_t*>(buffer.data());
        for (std::size_t i = 0; i < pixels; ++i) {
            int c0, c1, c2;
            if (planar) c0 = data[i], c1 = data[pixels + i], c2 = data[2 * pixels + i];
            else c0 = data[3 * i], c1 = data[3 * i + 1], c2 = data[3 * i + 2];
            if (ybr) {
                const double y = c0, cb = c1 - 128.0, cr = c2 - 128.0;
                c0 = imageops::ClampByte(imageops::Round(y + 1.402 * cr));
                c1 = imageops::ClampByte(imageops::Round(y - 0.344136 * cb - 0.714136 * cr));
                c2 = imageops::ClampByte(imageops::Round(y + 1.772 * cb));
            }
            result.image.RgbLine(static_cast<int>(i / width))[i % width] =
                TRGB{static_cast<std::uint8_t>(c2), static_cast<std::uint8_t>(c1), static_cast<std::uint8_t>(c0)};
        }
    }
    if (progress) progress(100);
    return result;
}

}  // namespace output::codecs
