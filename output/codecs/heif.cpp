#include "output/codecs/heif.h"

#include <libheif/heif.h>

#include <memory>
#include <string>

#include "output/codecs/codec_image.h"

namespace output::codecs {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

constexpr const char* kFormat = "HEIF";

// libheif wants one heif_init before use, for its plugins; never undone, as other threads may
// be in the library at any time.
void InitOnce() {
    static const bool done = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)done;
}

struct HeifDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image* image) const { heif_image_release(image); }
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// A reading step's failure, as the user reads it.
void CheckRead(const heif_error& error) {
    if (error.code == heif_error_Ok) return;
    const std::string detail = error.message ? error.message : "";
    if (error.subcode == heif_suberror_End_of_data) throw DecodeError(CutShortText(kFormat));
    if (error.code == heif_error_Unsupported_filetype) throw DecodeError("Not a HEIF file");
    if (error.code == heif_error_Unsupported_feature) throw DecodeError(UnsupportedText(kFormat, detail));
    if (error.code == heif_error_Memory_allocation_error) throw DecodeError("Not enough memory to read the HEIF file");
    throw DecodeError(DamagedText(kFormat, detail));
}

// A sample of `bits` bits (9..16) rounded to 8: the nearest of the 256 levels.
inline std::uint8_t ToByte(unsigned value, unsigned maximum) {
    return static_cast<std::uint8_t>((std::min(value, maximum) * 255u + maximum / 2) / maximum);
}

// Interleaved red, green, blue (and alpha) samples into the picture: bytes, or 16-bit
// little-endian words holding `bits` significant bits.
void CopyRows(const heif_image* decoded, int bits, bool alpha, TImageBuffer& image) {
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    if (!plane) throw DecodeError(DamagedText(kFormat, "its picture cannot be decoded"));
    const int channels = alpha ? 4 : 3;
    const unsigned maximum = (1u << bits) - 1;
    TImageBuffer* alphaPlane = alpha ? &image.GetAlphaChannel() : nullptr;
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* in = plane + static_cast<std::ptrdiff_t>(stride) * y;
        TRGB* out = image.RgbLine(y);
        std::uint8_t* a = alphaPlane ? alphaPlane->ScanLine(y) : nullptr;
        if (bits == 8) {
            for (int x = 0; x < image.Width(); ++x, in += channels) {
                out[x] = TRGB{in[2], in[1], in[0]};
                if (a) a[x] = in[3];
            }
            continue;
        }
        const auto sample = [&](int i) {
            return ToByte(static_cast<unsigned>(in[2 * i] | in[2 * i + 1] << 8), maximum);
        };
        for (int x = 0; x < image.Width(); ++x, in += 2 * channels) {
            out[x] = TRGB{sample(2), sample(1), sample(0)};
            if (a) a[x] = sample(3);
        }
    }
}

}  // namespace

DecodedImage ReadHeif(ByteView file, const ProgressFn& progress) {
    InitOnce();
    const std::unique_ptr<heif_context, HeifDeleter> context(heif_context_alloc());
    if (!context) throw DecodeError("Not enough memory to read the HEIF file");
    CheckRead(heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr));
    heif_image_handle* rawHandle = nullptr;
    CheckRead(heif_context_get_primary_image_handle(context.get(), &rawHandle));
    const std::unique_ptr<heif_image_handle, HeifDeleter> handle(rawHandle);
    CheckDecodeSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const int lumaBits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
    const bool deep = lumaBits > 8;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    const std::unique_ptr<heif_decoding_options, HeifDeleter> options(heif_decoding_options_alloc());
    if (progress) progress(10);
    heif_image* rawImage = nullptr;
    CheckRead(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, options.get()));
    const std::unique_ptr<heif_image, HeifDeleter> decoded(rawImage);
    const int bits = heif_image_get_bits_per_pixel_range(decoded.get(), heif_channel_interleaved);
    if (bits < 8 || bits > 16 || (bits > 8) != deep) throw DecodeError(UnsupportedText(kFormat, "its sample depth"));

    DecodedImage result;
    result.info.bitsPerSample = lumaBits;
    result.info.samplesPerPixel = alpha ? 4 : 3;
    if (heif_image_handle_get_color_profile_type(handle.get()) != heif_color_profile_type_not_present) {
        result.info.iccProfile.resize(heif_image_handle_get_raw_color_profile_size(handle.get()));
        // An nclx colour description is no ICC profile: it comes back as an error, and goes.
        if (result.info.iccProfile.empty() ||
            heif_image_handle_get_raw_color_profile(handle.get(), result.info.iccProfile.data()).code != heif_error_Ok)
            result.info.iccProfile.clear();
    }
    result.image = AllocateImage(heif_image_get_width(decoded.get(), heif_channel_interleaved),
                                 heif_image_get_height(decoded.get(), heif_channel_interleaved), TPixelFormat::pf24RGB);
    CopyRows(decoded.get(), bits, alpha, result.image);
    if (progress) progress(100);
    return result;
}

}  // namespace output::codecs
