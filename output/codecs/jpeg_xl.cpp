#include "output/codecs/jpeg_xl.h"

#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/resizable_parallel_runner.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "imageops/row_bands.h"
#include "output/codecs/codec_image.h"

namespace output::codecs {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

constexpr const char* kFormat = "JPEG XL";

struct JxlDeleter {
    void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};

struct RunnerDeleter {
    void operator()(void* runner) const { JxlResizableParallelRunnerDestroy(runner); }
};

// Red, green, blue, alpha rows into the picture and its alpha plane.
void SplitRgbaRows(const std::uint8_t* pixels, std::size_t stride, TImageBuffer& image) {
    TImageBuffer& alpha = image.GetAlphaChannel();
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* in = pixels + stride * static_cast<std::size_t>(y);
        TRGB* out = image.RgbLine(y);
        std::uint8_t* a = alpha.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x, in += 4) {
            out[x] = TRGB{in[2], in[1], in[0]};
            a[x] = in[3];
        }
    }
}

// Red and blue exchanged in place: libjxl gives red first, our rows hold blue first.
void SwapRedBlue(TImageBuffer& image) {
    for (int y = 0; y < image.Height(); ++y) {
        TRGB* row = image.RgbLine(y);
        for (int x = 0; x < image.Width(); ++x) std::swap(row[x].r, row[x].b);
    }
}

[[noreturn]] void RefuseDamaged(ByteView file) {
    const JxlSignature signature = JxlSignatureCheck(file.data(), file.size());
    if (signature == JXL_SIG_INVALID) throw DecodeError("Not a JPEG XL file");
    throw DecodeError(DamagedText(kFormat));
}

}  // namespace

DecodedImage ReadJpegXl(ByteView file, const ProgressFn& progress) {
    const std::unique_ptr<JxlDecoder, JxlDeleter> decoder(JxlDecoderCreate(nullptr));
    const std::unique_ptr<void, RunnerDeleter> runner(JxlResizableParallelRunnerCreate(nullptr));
    if (!decoder || !runner) throw DecodeError("Not enough memory to read the JPEG XL file");
    JxlDecoder* d = decoder.get();
    if (JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetParallelRunner(d, JxlResizableParallelRunner, runner.get()) != JXL_DEC_SUCCESS ||
        JxlDecoderSetKeepOrientation(d, JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetUnpremultiplyAlpha(d, JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(d, file.data(), file.size()) != JXL_DEC_SUCCESS)
        throw DecodeError("The JPEG XL decoder cannot be set up");
    JxlDecoderCloseInput(d);

    DecodedImage result;
    TImageBuffer& image = result.image;
    bool alpha = false;
    std::vector<std::uint8_t> rgba;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(d);
        if (status == JXL_DEC_BASIC_INFO) {
            JxlBasicInfo info;
            if (JxlDecoderGetBasicInfo(d, &info) != JXL_DEC_SUCCESS) RefuseDamaged(file);
            result.info.orientation = static_cast<int>(info.orientation);
            NoteOrientation(result.info.orientation);
            CheckDecodeSize(info.xsize, info.ysize);
            alpha = info.alpha_bits > 0;
            result.info.bitsPerSample = static_cast<int>(info.bits_per_sample);
            result.info.samplesPerPixel = static_cast<int>(info.num_color_channels) + (alpha ? 1 : 0);
            JxlResizableParallelRunnerSetThreads(
                runner.get(),
                std::min<std::uint32_t>(static_cast<std::uint32_t>(imageops::WorkerThreads()),
                                        JxlResizableParallelRunnerSuggestThreads(info.xsize, info.ysize)));
            image = AllocateImage(info.xsize, info.ysize, TPixelFormat::pf24RGB);
            if (progress) progress(10);
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            // Grey pictures come out as colour too. Without alpha the rows go straight into the
            // picture: aligned to 4 bytes, they are its rows.
            const JxlPixelFormat format{alpha ? 4u : 3u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, alpha ? 0u : 4u};
            std::size_t size = 0;
            if (image.Empty() || JxlDecoderImageOutBufferSize(d, &format, &size) != JXL_DEC_SUCCESS)
                RefuseDamaged(file);
            void* buffer = nullptr;
            if (alpha) {
                rgba.resize(size);
                buffer = rgba.data();
            } else {
                if (size > static_cast<std::size_t>(image.RowLength()) * static_cast<std::size_t>(image.Height()))
                    RefuseDamaged(file);
                buffer = image.ScanLine(0);
            }
            if (JxlDecoderSetImageOutBuffer(d, &format, buffer, size) != JXL_DEC_SUCCESS) RefuseDamaged(file);
        } else if (status == JXL_DEC_FULL_IMAGE) {
            // The first frame is the picture; an animation's others are not decoded.
            if (alpha)
                SplitRgbaRows(rgba.data(), static_cast<std::size_t>(image.Width()) * 4, image);
            else
                SwapRedBlue(image);
            if (progress) progress(100);
            return result;
        } else if (status == JXL_DEC_NEED_MORE_INPUT) {
            throw DecodeError(CutShortText(kFormat));
        } else {
            RefuseDamaged(file);
        }
    }
}

namespace {

struct JxlEncoderDeleter {
    void operator()(JxlEncoder* encoder) const { JxlEncoderDestroy(encoder); }
};

void CheckWrite(JxlEncoderStatus status, const char* what) {
    if (status != JXL_ENC_SUCCESS) throw DecodeError(std::string("The JPEG XL file cannot be written (") + what + ")");
}

// The distance (0 lossless .. 25) of a quality 0..100, as cjxl maps its --quality.
float Distance(int quality) {
    const double q = std::clamp(quality, 0, 100);
    return static_cast<float>(q >= 30 ? 0.1 + (100 - q) * 0.09 : 6.4 + std::pow(2.5, (30 - q) / 5.0) / 6.25);
}

}  // namespace

Bytes WriteJpegXl(const TImageBuffer& source, const TIOParams& params, const ProgressFn& progress) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    const bool alpha = HasTransparency(image);
    const bool grey = AllGrey(image);
    const bool lossless = params.JXL_LOSSLESS;
    const std::unique_ptr<JxlEncoder, JxlEncoderDeleter> encoder(JxlEncoderCreate(nullptr));
    const std::unique_ptr<void, RunnerDeleter> runner(JxlResizableParallelRunnerCreate(nullptr));
    if (!encoder || !runner) throw DecodeError("Not enough memory to write the JPEG XL file");
    JxlEncoder* e = encoder.get();
    JxlResizableParallelRunnerSetThreads(
        runner.get(),
        std::min<std::uint32_t>(static_cast<std::uint32_t>(imageops::WorkerThreads()),
                                JxlResizableParallelRunnerSuggestThreads(static_cast<std::uint64_t>(image.Width()),
                                                                         static_cast<std::uint64_t>(image.Height()))));
    CheckWrite(JxlEncoderSetParallelRunner(e, JxlResizableParallelRunner, runner.get()), "threads");

    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(image.Width());
    info.ysize = static_cast<std::uint32_t>(image.Height());
    info.bits_per_sample = 8;
    info.num_color_channels = grey ? 1 : 3;
    info.alpha_bits = alpha ? 8 : 0;
    info.num_extra_channels = alpha ? 1 : 0;
    // Lossless keeps the samples themselves rather than the encoder's perceptual colour space.
    info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
    CheckWrite(JxlEncoderSetBasicInfo(e, &info), "its size");
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, grey ? JXL_TRUE : JXL_FALSE);
    CheckWrite(JxlEncoderSetColorEncoding(e, &colour), "its colour space");

    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(e, nullptr);
    if (!settings) throw DecodeError("Not enough memory to write the JPEG XL file");
    CheckWrite(
        JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, std::clamp(params.JXL_EFFORT, 1, 9)),
        "its effort");
    if (lossless)
        CheckWrite(JxlEncoderSetFrameLossless(settings, JXL_TRUE), "lossless");
    else
        CheckWrite(JxlEncoderSetFrameDistance(settings, Distance(params.JXL_QUALITY)), "its quality");

    const std::uint32_t channels = (grey ? 1u : 3u) + (alpha ? 1u : 0u);
    const std::vector<std::uint8_t> pixels = InterleavedRows(image, static_cast<int>(channels));
    const JxlPixelFormat format{channels, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    if (progress) progress(10);
    CheckWrite(JxlEncoderAddImageFrame(settings, &format, pixels.data(), pixels.size()), "its picture");
    JxlEncoderCloseInput(e);

    Bytes file(64 * 1024);
    std::size_t written = 0;
    for (;;) {
        std::uint8_t* next = file.data() + written;
        std::size_t room = file.size() - written;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(e, &next, &room);
        written = static_cast<std::size_t>(next - file.data());
        if (status == JXL_ENC_SUCCESS) break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT) CheckWrite(status, "encoding");
        file.resize(file.size() * 2);
    }
    file.resize(written);
    if (progress) progress(100);
    return file;
}

}  // namespace output::codecs
