#include "output/codecs/jpeg_xl.h"

#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/resizable_parallel_runner.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "imageops/row_bands.h"
#include "output/codecs/codec_image.h"
#include "output/codecs/colour_profile.h"
#include "output/codecs/exif.h"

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

bool IsSrgb(const JxlColorEncoding& c) {
    return c.white_point == JXL_WHITE_POINT_D65 && c.transfer_function == JXL_TRANSFER_FUNCTION_SRGB &&
           (c.color_space == JXL_COLOR_SPACE_GRAY ||
            (c.color_space == JXL_COLOR_SPACE_RGB && c.primaries == JXL_PRIMARIES_SRGB));
}

// Linear light in Rec. 2020's primaries: wide enough that the decoder, which clips its output to
// the gamut it is asked for, keeps the colours of the usual wide-gamut profiles.
JxlColorEncoding LinearRec2020() {
    JxlColorEncoding c{};
    c.color_space = JXL_COLOR_SPACE_RGB;
    c.white_point = JXL_WHITE_POINT_D65;
    c.primaries = JXL_PRIMARIES_2100;
    c.transfer_function = JXL_TRANSFER_FUNCTION_LINEAR;
    c.rendering_intent = JXL_RENDERING_INTENT_RELATIVE;
    return c;
}

bool IsLinearRec2020(const JxlColorEncoding& c) {
    return c.color_space == JXL_COLOR_SPACE_RGB && c.white_point == JXL_WHITE_POINT_D65 &&
           c.primaries == JXL_PRIMARIES_2100 && c.transfer_function == JXL_TRANSFER_FUNCTION_LINEAR;
}

// The ICC profile of the original picture or of the decoder's pixels; empty when there is none.
Bytes ProfileOf(const JxlDecoder* d, JxlColorProfileTarget target) {
    std::size_t size = 0;
    if (JxlDecoderGetICCProfileSize(d, nullptr, target, &size) != JXL_DEC_SUCCESS || size == 0) return {};
    Bytes icc(size);
    if (JxlDecoderGetColorAsICCProfile(d, nullptr, target, icc.data(), icc.size()) != JXL_DEC_SUCCESS) return {};
    return icc;
}

// The picture's profile, at the decoder's colour event: none for sRGB, else the profile the
// decoder's pixels are in. A picture coded in the perceptual space from a profile is asked for
// in linear Rec. 2020, which the returned conversion takes into that profile's colours (the
// decoder has no colour management to do it); where no conversion can be made, the decoder is
// asked for sRGB, and the picture has no profile.
std::unique_ptr<LinearRec2020ToProfile> ReadColour(JxlDecoder* d, const JxlBasicInfo& info, ImageInfo& out,
                                                   ByteView file) {
    JxlColorEncoding encoding;
    if (JxlDecoderGetColorAsEncodedProfile(d, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &encoding) ==
        JXL_DEC_SUCCESS) {
        if (!IsSrgb(encoding)) out.iccProfile = ProfileOf(d, JXL_COLOR_PROFILE_TARGET_DATA);
        return nullptr;
    }
    Bytes original = ProfileOf(d, JXL_COLOR_PROFILE_TARGET_ORIGINAL);
    if (info.uses_original_profile) {
        out.iccProfile = std::move(original);
        return nullptr;
    }
    auto conversion = std::make_unique<LinearRec2020ToProfile>(original, info.alpha_bits > 0 ? 4 : 3);
    if (conversion->Usable()) {
        const JxlColorEncoding wide = LinearRec2020();
        if (JxlDecoderSetPreferredColorProfile(d, &wide) != JXL_DEC_SUCCESS ||
            JxlDecoderGetColorAsEncodedProfile(d, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) !=
                JXL_DEC_SUCCESS ||
            !IsLinearRec2020(encoding))
            throw DecodeError(UnsupportedText(kFormat, "the colour space of its decoded pixels"));
        out.iccProfile = std::move(original);
        return conversion;
    }
    JxlColorEncodingSetToSRGB(&encoding, info.num_color_channels == 1 ? JXL_TRUE : JXL_FALSE);
    if (JxlDecoderSetPreferredColorProfile(d, &encoding) != JXL_DEC_SUCCESS) RefuseDamaged(file);
    return nullptr;
}

// The contents of the container's "Exif" and "xml " boxes, Brotli-compressed ones too (cjxl
// stores them so, and Exiv2 does not unpack them), taken while the decoder passes them. An
// Exif box starts with the offset of its TIFF header in what follows.
class MetadataBoxes {
public:
    // At a box: starts taking it when it is one of these.
    void Begin(JxlDecoder* d) {
        JxlBoxType type;
        if (JxlDecoderGetBoxType(d, type, JXL_TRUE) != JXL_DEC_SUCCESS) return;
        m_exif = std::memcmp(type, "Exif", 4) == 0;
        if (!m_exif && std::memcmp(type, "xml ", 4) != 0) return;
        m_box.assign(4096, 0);
        m_taking = JxlDecoderSetBoxBuffer(d, m_box.data(), m_box.size()) == JXL_DEC_SUCCESS;
    }
    // The box goes on beyond the buffer: a larger one takes the rest, up to a limit past which
    // the box is not kept.
    void More(JxlDecoder* d) {
        if (!m_taking) return;
        const std::size_t used = m_box.size() - JxlDecoderReleaseBoxBuffer(d);
        m_taking = m_box.size() < kLimit;
        if (!m_taking) return;
        m_box.resize(m_box.size() * 2);
        m_taking = JxlDecoderSetBoxBuffer(d, m_box.data() + used, m_box.size() - used) == JXL_DEC_SUCCESS;
    }
    // At every other event: the box taken so far is whole.
    void Finish(JxlDecoder* d, ImageInfo& info) {
        if (!m_taking) return;
        m_taking = false;
        m_box.resize(m_box.size() - JxlDecoderReleaseBoxBuffer(d));
        if (!m_exif) {
            info.xmp = std::move(m_box);
            return;
        }
        const ByteView exif = ExifInItem(m_box);
        if (!exif.empty()) info.exif.assign(exif.begin(), exif.end());
    }

private:
    static constexpr std::size_t kLimit = std::size_t{16} << 20;
    std::vector<std::uint8_t> m_box;
    bool m_exif = false;
    bool m_taking = false;
};

// Where the decoder's linear floats go: converted into the picture's rows, alpha beside them.
struct ConvertedRows {
    const LinearRec2020ToProfile& conversion;
    TImageBuffer& image;
    int channels;
};

void PutConvertedRow(void* opaque, std::size_t x, std::size_t y, std::size_t count, const void* pixels) {
    const ConvertedRows& to = *static_cast<const ConvertedRows*>(opaque);
    const auto* in = static_cast<const float*>(pixels);
    const int row = static_cast<int>(y);
    to.conversion.Convert(in, to.image.RgbLine(row) + x, static_cast<int>(count));
    if (to.channels < 4) return;
    std::uint8_t* alpha = to.image.GetAlphaChannel().ScanLine(row) + x;
    for (std::size_t i = 0; i < count; ++i)
        alpha[i] = static_cast<std::uint8_t>(std::lround(std::clamp(in[4 * i + 3], 0.0f, 1.0f) * 255.0f));
}

}  // namespace

DecodedImage ReadJpegXl(ByteView file, const ProgressFn& progress) {
    const std::unique_ptr<JxlDecoder, JxlDeleter> decoder(JxlDecoderCreate(nullptr));
    const std::unique_ptr<void, RunnerDeleter> runner(JxlResizableParallelRunnerCreate(nullptr));
    if (!decoder || !runner) throw DecodeError("Not enough memory to read the JPEG XL file");
    JxlDecoder* d = decoder.get();
    if (JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE | JXL_DEC_BOX) !=
            JXL_DEC_SUCCESS ||
        JxlDecoderSetDecompressBoxes(d, JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetParallelRunner(d, JxlResizableParallelRunner, runner.get()) != JXL_DEC_SUCCESS ||
        JxlDecoderSetKeepOrientation(d, JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetUnpremultiplyAlpha(d, JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(d, file.data(), file.size()) != JXL_DEC_SUCCESS)
        throw DecodeError("The JPEG XL decoder cannot be set up");
    JxlDecoderCloseInput(d);

    DecodedImage result;
    TImageBuffer& image = result.image;
    JxlBasicInfo info{};
    bool alpha = false;
    std::vector<std::uint8_t> rgba;
    std::unique_ptr<LinearRec2020ToProfile> conversion;
    std::unique_ptr<ConvertedRows> converted;
    MetadataBoxes boxes;
    bool whole = false;  // the picture is decoded: only boxes after the code stream are left
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(d);
        if (status == JXL_DEC_BOX_NEED_MORE_OUTPUT) {
            boxes.More(d);
            continue;
        }
        // A box cut short by a damaged or truncated end is not kept, and does not cost the
        // picture, which is whole already.
        const bool failed = status == JXL_DEC_ERROR || status == JXL_DEC_NEED_MORE_INPUT;
        if (!failed) boxes.Finish(d, result.info);
        if (whole && status != JXL_DEC_BOX) {
            if (progress) progress(100);
            return result;
        }
        if (status == JXL_DEC_BOX) {
            boxes.Begin(d);
        } else if (status == JXL_DEC_BASIC_INFO) {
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
        } else if (status == JXL_DEC_COLOR_ENCODING) {
            if (image.Empty()) RefuseDamaged(file);
            conversion = ReadColour(d, info, result.info, file);
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            if (image.Empty()) RefuseDamaged(file);
            if (conversion) {
                if (alpha) image.GetAlphaChannel();  // made here, before the decoder's threads fill it
                converted = std::make_unique<ConvertedRows>(ConvertedRows{*conversion, image, alpha ? 4 : 3});
                const JxlPixelFormat format{alpha ? 4u : 3u, JXL_TYPE_FLOAT, JXL_NATIVE_ENDIAN, 0};
                if (JxlDecoderSetImageOutCallback(d, &format, PutConvertedRow, converted.get()) != JXL_DEC_SUCCESS)
                    RefuseDamaged(file);
                continue;
            }
            // Grey pictures come out as colour too. Without alpha the rows go straight into the
            // picture: aligned to 4 bytes, they are its rows.
            const JxlPixelFormat format{alpha ? 4u : 3u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, alpha ? 0u : 4u};
            std::size_t size = 0;
            if (JxlDecoderImageOutBufferSize(d, &format, &size) != JXL_DEC_SUCCESS) RefuseDamaged(file);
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
            // The first frame is the picture; an animation's others are not decoded. Converted
            // rows are in place already.
            if (!converted && alpha)
                SplitRgbaRows(rgba.data(), static_cast<std::size_t>(image.Width()) * 4, image);
            else if (!converted)
                SwapRedBlue(image);
            // Exif and xml boxes may follow the code stream; the frames in between are passed
            // over, not decoded.
            whole = true;
            JxlDecoderSkipFrames(d, std::numeric_limits<std::size_t>::max());
            rgba = {};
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

// EXIF and XMP as the container's "Exif" and "xml " boxes. An Exif box starts with the offset
// of the TIFF header in what follows: 0, as the block starts with it.
void AddMetadataBoxes(JxlEncoder* e, const Attachments& attachments) {
    if (attachments.exif.empty() && attachments.xmp.empty()) return;
    CheckWrite(JxlEncoderUseContainer(e, JXL_TRUE), "its container");
    CheckWrite(JxlEncoderUseBoxes(e), "its boxes");
    if (!attachments.exif.empty()) {
        Bytes box(4, 0);
        box.insert(box.end(), attachments.exif.begin(), attachments.exif.end());
        CheckWrite(JxlEncoderAddBox(e, "Exif", box.data(), box.size(), JXL_FALSE), "its EXIF");
    }
    if (!attachments.xmp.empty())
        CheckWrite(JxlEncoderAddBox(e, "xml ", attachments.xmp.data(), attachments.xmp.size(), JXL_FALSE), "its XMP");
}

}  // namespace

Bytes WriteJpegXl(const TImageBuffer& image, const TIOParams& params, const ProgressFn& progress) {
    return WriteJpegXlWith(image, params, progress, {});
}

Bytes WriteJpegXlWith(const TImageBuffer& source, const TIOParams& params, const ProgressFn& progress,
                      const Attachments& attachments) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    const bool alpha = HasTransparency(image);
    // An RGB profile describes three channels: grey pictures with one are written as colour.
    const bool grey = attachments.icc.empty() && AllGrey(image);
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
    // The code stream's orientation is the one readers apply; the EXIF's must agree with it.
    if (!attachments.exif.empty()) info.orientation = static_cast<JxlOrientation>(ExifOrientation(attachments.exif));
    CheckWrite(JxlEncoderSetBasicInfo(e, &info), "its size");
    if (attachments.icc.empty()) {
        JxlColorEncoding colour;
        JxlColorEncodingSetToSRGB(&colour, grey ? JXL_TRUE : JXL_FALSE);
        CheckWrite(JxlEncoderSetColorEncoding(e, &colour), "its colour space");
    } else {
        CheckWrite(JxlEncoderSetICCProfile(e, attachments.icc.data(), attachments.icc.size()), "its colour profile");
    }
    AddMetadataBoxes(e, attachments);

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
