/*
 * Reads HEIF files and writes HEIC files through libheif. Reading decodes the primary image to
 * interleaved RGB or RGBA, as bytes or as 16-bit little-endian words. It then scales deep samples
 * to bytes, moves alpha to its own plane, and collects the ICC profile, EXIF and XMP. Writing
 * builds a libheif picture: interleaved RGB(A) for lossy coding, or separate GBR-ordered planes
 * tagged with a GBR nclx matrix for lossless coding. It encodes that picture with the HEVC
 * encoder, attaches ICC, orientation, EXIF and XMP, and streams the file into a byte sink through
 * a writer callback. Every libheif object is held by a unique_ptr with HeifDeleter, and InitOnce
 * runs first on both paths.
 */
#include "output/codecs/heif.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "output/codecs/c_byte_buffers.h"
#include "output/codecs/codec_image.h"
#include "output/codecs/exif.h"

namespace output::codecs {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

constexpr const char* kFormat = "HEIF";

// libheif wants one heif_init before use, for its plugins; never undone, as other threads may
// be in the library at any time.
void InitOnce() {
    // A function-local static is initialised exactly once, even when threads arrive together.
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
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

// A reading step's failure, as the user reads it.
void CheckRead(const heif_error& error) {
    if (error.code == heif_error_Ok) return;
    const std::string detail = error.message ? error.message : "";
    // The subcode is tested first, so truncation is reported as a cut-short file whatever the main
    // code. A null libheif message becomes an empty detail.
    if (error.subcode == heif_suberror_End_of_data) throw DecodeError(CutShortText(kFormat));
    if (error.code == heif_error_Unsupported_filetype) throw DecodeError("Not a HEIF file");
    if (error.code == heif_error_Unsupported_feature) throw DecodeError(UnsupportedText(kFormat, detail));
    if (error.code == heif_error_Memory_allocation_error) throw DecodeError("Not enough memory to read the HEIF file");
    throw DecodeError(DamagedText(kFormat, detail));
}

// A sample of `bits` bits (9..16) rounded to 8: the nearest of the 256 levels.
inline std::uint8_t ToByte(unsigned value, unsigned maximum) {
    // Clamps, then rounds to nearest. For 10 bits, with maximum 1023, the value 512 gives
    // (512*255+511)/1023 = 128. Even 16-bit values times 255 fit in an unsigned.
    return static_cast<std::uint8_t>((std::min(value, maximum) * 255u + maximum / 2) / maximum);
}

// Interleaved red, green, blue (and alpha) samples into the picture: bytes, or 16-bit
// little-endian words holding `bits` significant bits.
void CopyRows(const heif_image* decoded, int bits, bool alpha, TImageBuffer& image) {
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    if (!plane) throw DecodeError(DamagedText(kFormat, "its picture cannot be decoded"));
    const int channels = alpha ? 4 : 3;
    // For example, 10 bits gives 1023, the largest sample that ToByte maps to 255.
    const unsigned maximum = (1u << bits) - 1;
    TImageBuffer* alphaPlane = alpha ? &image.GetAlphaChannel() : nullptr;
    for (int y = 0; y < image.Height(); ++y) {
        // Rows advance by libheif's stride, which may exceed width times the bytes per pixel.
        const std::uint8_t* in = plane + static_cast<std::ptrdiff_t>(stride) * y;
        TRGB* out = image.RgbLine(y);
        std::uint8_t* a = alphaPlane ? alphaPlane->ScanLine(y) : nullptr;
        if (bits == 8) {
            for (int x = 0; x < image.Width(); ++x, in += channels) {
                // libheif's order is R, G, B, but TRGB is filled blue first, so the bytes go in
                // reversed.
                out[x] = TRGB{in[2], in[1], in[0]};
                if (a) a[x] = in[3];
            }
            continue;
        }
        const auto sample = [&](int i) {
            // Each sample is a little-endian word, low byte first. For example, i = 2 reads bytes
            // 4 and 5 of the pixel.
            return ToByte(static_cast<unsigned>(in[2 * i] | in[2 * i + 1] << 8), maximum);
        };
        for (int x = 0; x < image.Width(); ++x, in += 2 * channels) {
            out[x] = TRGB{sample(2), sample(1), sample(0)};
            if (a) a[x] = sample(3);
        }
    }
}

// The picture's EXIF and XMP items. An EXIF item starts with the offset of its TIFF header in
// what follows.
void ReadMetadataItems(const heif_image_handle* handle, ImageInfo& info) {
    // nullptr as the type filter counts metadata blocks of every type.
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, nullptr);
    if (count <= 0) return;
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    ids.resize(
        static_cast<std::size_t>(heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids.data(), count)));
    for (const heif_item_id id : ids) {
        const std::string type = heif_image_handle_get_metadata_type(handle, id);
        const std::string content = heif_image_handle_get_metadata_content_type(handle, id);
        // EXIF has its own item type; XMP is a mime item with the RDF/XML content type. All other
        // items are skipped.
        const bool exif = type == "Exif", xmp = type == "mime" && content == "application/rdf+xml";
        if (!exif && !xmp) continue;
        std::vector<std::uint8_t> data(heif_image_handle_get_metadata_size(handle, id));
        // Empty items and items that fail to read are skipped silently. A later item of the same
        // kind replaces an earlier one.
        if (data.empty() || heif_image_handle_get_metadata(handle, id, data.data()).code != heif_error_Ok) continue;
        if (xmp) {
            info.xmp = std::move(data);
            continue;
        }
        const ByteView exifData = ExifInItem(data);
        // When ExifInItem yields nothing, the EXIF gathered so far stays as it was.
        if (!exifData.empty()) info.exif.assign(exifData.begin(), exifData.end());
    }
}

}  // namespace

DecodedImage ReadHeif(ByteView file, const ProgressFn& progress) {
    InitOnce();
    const std::unique_ptr<heif_context, HeifDeleter> context(heif_context_alloc());
    if (!context) throw DecodeError("Not enough memory to read the HEIF file");
    // The context refers to the caller's bytes without copying them, so the file must outlive the
    // context, which it does within this function.
    CheckRead(heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr));
    heif_image_handle* rawHandle = nullptr;
    CheckRead(heif_context_get_primary_image_handle(context.get(), &rawHandle));
    const std::unique_ptr<heif_image_handle, HeifDeleter> handle(rawHandle);
    // The size is checked before any decoding, so oversized pictures are refused before pixels are
    // allocated.
    CheckDecodeSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const int lumaBits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
    // The chroma below asks libheif for 16-bit words only when the luma is deeper than 8 bits.
    const bool deep = lumaBits > 8;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    const std::unique_ptr<heif_decoding_options, HeifDeleter> options(heif_decoding_options_alloc());
    if (progress) progress(10);
    heif_image* rawImage = nullptr;
    CheckRead(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, options.get()));
    const std::unique_ptr<heif_image, HeifDeleter> decoded(rawImage);
    const int bits = heif_image_get_bits_per_pixel_range(decoded.get(), heif_channel_interleaved);
    // The decoded depth must agree with the chroma chosen from the luma bits, since CopyRows reads
    // bytes or words accordingly.
    if (bits < 8 || bits > 16 || (bits > 8) != deep) throw DecodeError(UnsupportedText(kFormat, "its sample depth"));

    DecodedImage result;
    // Records the file's depth, such as 10, even though the picture itself holds 8-bit samples.
    result.info.bitsPerSample = lumaBits;
    result.info.samplesPerPixel = alpha ? 4 : 3;
    if (heif_image_handle_get_color_profile_type(handle.get()) != heif_color_profile_type_not_present) {
        // The buffer is sized first, then filled. An empty size, or a failed fetch, leaves no
        // profile.
        result.info.iccProfile.resize(heif_image_handle_get_raw_color_profile_size(handle.get()));
        // An nclx colour description is no ICC profile: it comes back as an error, and goes.
        if (result.info.iccProfile.empty() ||
            heif_image_handle_get_raw_color_profile(handle.get(), result.info.iccProfile.data()).code != heif_error_Ok)
            result.info.iccProfile.clear();
    }
    ReadMetadataItems(handle.get(), result.info);
    // Sized from the decoded picture, which is exactly what CopyRows walks.
    result.image = AllocateImage(heif_image_get_width(decoded.get(), heif_channel_interleaved),
                                 heif_image_get_height(decoded.get(), heif_channel_interleaved), TPixelFormat::pf24RGB);
    CopyRows(decoded.get(), bits, alpha, result.image);
    if (progress) progress(100);
    return result;
}

namespace {

// libheif's writer callback: userdata is the sink passed to heif_context_write. A failed append is
// reported as an allocation error, which CheckWrite turns into the out-of-memory message.
heif_error Append(heif_context*, const void* data, size_t size, void* userdata) {
    CByteSink& sink = *static_cast<CByteSink*>(userdata);
    if (SinkWrite(sink, data, size)) return {heif_error_Ok, heif_suberror_Unspecified, ""};
    return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"};
}

// A writing step's failure.
void CheckWrite(const heif_error& error) {
    if (error.code == heif_error_Ok) return;
    if (error.code == heif_error_Memory_allocation_error) throw DecodeError("Not enough memory to write the HEIC file");
    throw DecodeError(std::string("The HEIC file cannot be written (") + (error.message ? error.message : "") + ")");
}

// The picture as libheif takes it: interleaved RGB(A) that it turns into luma and chroma, or
// for lossless, planes that x265 codes as they are, green as luma, blue and red as chroma
// (GBR), which the decoder turns back exactly; libheif's own RGB to GBR conversion does not.
std::unique_ptr<heif_image, HeifDeleter> MakePicture(const TImageBuffer& image, bool alpha, bool lossless) {
    // Both layouts use 8-bit planes only.
    const int width = image.Width(), height = image.Height();
    heif_image* rawImage = nullptr;
    if (lossless)
        CheckWrite(heif_image_create(width, height, heif_colorspace_YCbCr, heif_chroma_444, &rawImage));
    else
        CheckWrite(heif_image_create(width, height, heif_colorspace_RGB,
                                     alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImage));
    std::unique_ptr<heif_image, HeifDeleter> picture(rawImage);
    const int channels = alpha ? 4 : 3;
    // Unpadded rows of R, G, B (and A), width times channels bytes each.
    const std::vector<std::uint8_t> pixels = InterleavedRows(image, channels);
    // Where each sample of an interleaved pixel goes: the plane and its offset in the pixel.
    struct Plane {
        heif_channel channel;
        int sample;
    };
    std::vector<Plane> planes;
    if (!lossless) {
        planes = {{heif_channel_interleaved, 0}};
    } else {
        // Green (sample 1) becomes Y, blue (sample 2) becomes Cb, red (sample 0) becomes Cr, and
        // alpha keeps its own plane.
        planes = {{heif_channel_Y, 1}, {heif_channel_Cb, 2}, {heif_channel_Cr, 0}};
        if (alpha) planes.push_back({heif_channel_Alpha, 3});
    }
    for (const Plane& plane : planes) {
        CheckWrite(heif_image_add_plane(picture.get(), plane.channel, width, height, 8));
        int stride = 0;
        std::uint8_t* out = heif_image_get_plane(picture.get(), plane.channel, &stride);
        const int step = plane.channel == heif_channel_interleaved ? channels : 1;
        // A missing plane, or a stride shorter than one row, is treated as an allocation failure.
        if (!out || stride < width * step) throw DecodeError("Not enough memory to write the HEIC file");
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* in =
                pixels.data() + static_cast<std::size_t>(width * channels) * static_cast<std::size_t>(y);
            std::uint8_t* row = out + static_cast<std::ptrdiff_t>(stride) * y;
            // Interleaved rows are copied whole; a planar row picks one sample out of each pixel.
            if (step == channels)
                std::memcpy(row, in, static_cast<std::size_t>(width * channels));
            else
                for (int x = 0; x < width; ++x) row[x] = in[x * channels + plane.sample];
        }
    }
    return picture;
}

}  // namespace

Bytes WriteHeic(const TImageBuffer& image, const TIOParams& params, const ProgressFn& progress) {
    // The same encoding with no ICC, EXIF or XMP attached.
    return WriteHeicWith(image, params, progress, {});
}

Bytes WriteHeicWith(const TImageBuffer& source, const TIOParams& params, const ProgressFn& progress,
                    const Attachments& attachments) {
    InitOnce();
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    const bool alpha = HasTransparency(image);
    // The lossless flag decides both the picture's layout in MakePicture and the encoder settings
    // below.
    const bool lossless = params.HEIC_LOSSLESS;
    const std::unique_ptr<heif_image, HeifDeleter> picture = MakePicture(image, alpha, lossless);

    const std::unique_ptr<heif_context, HeifDeleter> context(heif_context_alloc());
    if (!context) throw DecodeError("Not enough memory to write the HEIC file");
    heif_encoder* rawEncoder = nullptr;
    CheckWrite(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder));
    const std::unique_ptr<heif_encoder, HeifDeleter> encoder(rawEncoder);
    // Quality is clamped to 0..100 before libheif sees it.
    CheckWrite(heif_encoder_set_lossy_quality(encoder.get(), std::clamp(params.HEIC_QUALITY, 0, 100)));
    CheckWrite(heif_encoder_set_lossless(encoder.get(), lossless ? 1 : 0));
    // x265 refuses some very wide or tall pictures (7000 x 16) as beyond the level their area
    // implies; the stream is the same for every other picture.
    CheckWrite(heif_encoder_set_parameter(encoder.get(), "x265:allow-non-conformance", "1"));
    const std::unique_ptr<heif_encoding_options, HeifDeleter> options(heif_encoding_options_alloc());
    // Allocated on both paths but used only for lossless coding, where its absence throws.
    const std::unique_ptr<heif_color_profile_nclx, HeifDeleter> nclx(heif_nclx_color_profile_alloc());
    if (lossless) {
        if (!nclx) throw DecodeError("Not enough memory to write the HEIC file");
        CheckWrite(heif_nclx_color_profile_set_matrix_coefficients(nclx.get(), heif_matrix_coefficients_RGB_GBR));
        // Full range keeps the samples at 0..255, so the planes decode back unchanged.
        nclx->full_range_flag = 1;
        CheckWrite(heif_image_set_nclx_color_profile(picture.get(), nclx.get()));
        // The options keep a pointer to nclx, which is declared before them and stays alive
        // through encoding.
        options->output_nclx_profile = nclx.get();
        CheckWrite(heif_encoder_set_parameter(encoder.get(), "chroma", "444"));
        // The GBR matrix must stay beside a profile, or the planes would be read as YCbCr.
        options->save_two_colr_boxes_when_ICC_and_nclx_available = 1;
    }
    // "prof" marks the bytes as a restricted ICC profile.
    if (!attachments.icc.empty())
        CheckWrite(
            heif_image_set_raw_color_profile(picture.get(), "prof", attachments.icc.data(), attachments.icc.size()));
    // An EXIF orientation other than 1 (a picture left as stored) becomes the file's turn and
    // mirror, which is where HEIF readers look; the EXIF keeps it too, as cameras write it.
    if (!attachments.exif.empty())
        options->image_orientation = static_cast<heif_orientation>(ExifOrientation(attachments.exif));
    if (progress) progress(10);
    heif_image_handle* rawHandle = nullptr;
    CheckWrite(heif_context_encode_image(context.get(), picture.get(), encoder.get(), options.get(), &rawHandle));
    const std::unique_ptr<heif_image_handle, HeifDeleter> handle(rawHandle);
    // EXIF and XMP are attached after encoding because they refer to the encoded image's handle.
    if (!attachments.exif.empty())
        CheckWrite(heif_context_add_exif_metadata(context.get(), handle.get(), attachments.exif.data(),
                                                  static_cast<int>(attachments.exif.size())));
    if (!attachments.xmp.empty())
        CheckWrite(heif_context_add_XMP_metadata(context.get(), handle.get(), attachments.xmp.data(),
                                                 static_cast<int>(attachments.xmp.size())));
    CByteSink sink;
    const SinkFreer freeSink{sink};
    // Version 1 of the writer interface, with Append as its callback.
    heif_writer writer{1, Append};
    CheckWrite(heif_context_write(context.get(), &writer, &sink));
    // A sink that failed part-way makes the write fail even if libheif reported success.
    if (sink.failed) throw DecodeError("Not enough memory to write the HEIC file");
    if (progress) progress(100);
    return SinkTake(sink);
}

}  // namespace output::codecs
