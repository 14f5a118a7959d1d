/*
 * Reads and writes AVIF through libavif. ReadAvif parses the container and checks the picture size
 * before decoding. It then converts the decoded YUV planes to 8-bit BGR or BGRA and applies the
 * file's turn and mirror. WriteAvifWith converts interleaved RGB or RGBA to YUV, attaches the
 * profile, EXIF and XMP, and encodes at one fixed quantiser. Both sides turn libavif result codes
 * into DecodeError messages and free libavif objects through unique_ptr deleters.
 */
#include "output/codecs/avif.h"

#include <avif/avif.h>

#include <algorithm>
#include <memory>
#include <string>

#include "imageops/row_bands.h"
#include "imageops/upright.h"
#include "output/codecs/codec_image.h"

namespace output::codecs {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;

constexpr const char* kFormat = "AVIF";

struct AvifDeleter {
    void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};

// Sorts libavif's failures into the reader's messages: wrong file type, cut short, out of memory,
// unsupported feature or codec, and everything else as damage.
void CheckRead(avifResult result) {
    if (result == AVIF_RESULT_OK) return;
    if (result == AVIF_RESULT_INVALID_FTYP) throw DecodeError("Not an AVIF file");
    if (result == AVIF_RESULT_TRUNCATED_DATA) throw DecodeError(CutShortText(kFormat));
    if (result == AVIF_RESULT_OUT_OF_MEMORY) throw DecodeError("Not enough memory to read the AVIF file");
    if (result == AVIF_RESULT_NOT_IMPLEMENTED || result == AVIF_RESULT_UNSUPPORTED_DEPTH ||
        result == AVIF_RESULT_NO_CODEC_AVAILABLE)
        throw DecodeError(UnsupportedText(kFormat, avifResultToString(result)));
    throw DecodeError(DamagedText(kFormat, avifResultToString(result)));
}

// The file's rotation (irot, quarter turns counter-clockwise) and then its mirroring (imir),
// as the EXIF orientations that make them.
void ApplyTransformations(const avifImage& decoded, TImageBuffer& image) {
    if (decoded.transformFlags & AVIF_TRANSFORM_IROT) {
        // angle & 3 keeps the index within the table's four entries, whatever the file holds.
        static constexpr int kTurns[4] = {1, 8, 3, 6};
        imageops::TurnUpright(image, kTurns[decoded.irot.angle & 3]);
    }
    if (decoded.transformFlags & AVIF_TRANSFORM_IMIR) imageops::TurnUpright(image, decoded.imir.mode == 0 ? 4 : 2);
}

}  // namespace

DecodedImage ReadAvif(ByteView file, const ProgressFn& progress) {
    const std::unique_ptr<avifDecoder, AvifDeleter> decoder(avifDecoderCreate());
    if (!decoder) throw DecodeError("Not enough memory to read the AVIF file");
    decoder->maxThreads = imageops::WorkerThreads();
    // Files that bend the container's rules in ways of no consequence (a missing pixi box, as
    // older encoders wrote) are read all the same.
    decoder->strictFlags = AVIF_STRICT_DISABLED;
    // The reader keeps no XMP, so libavif is told to skip it.
    decoder->ignoreXMP = AVIF_TRUE;
    CheckRead(avifDecoderSetIOMemory(decoder.get(), file.data(), file.size()));
    // Parsing fills decoder->image with the dimensions alone. CheckDecodeSize can therefore refuse
    // an oversized picture before any pixel planes are decoded.
    CheckRead(avifDecoderParse(decoder.get()));
    const avifImage& header = *decoder->image;
    CheckDecodeSize(header.width, header.height);
    if (progress) progress(10);
    CheckRead(avifDecoderNextImage(decoder.get()));
    const avifImage& decoded = *decoder->image;

    DecodedImage result;
    // samplesPerPixel reports the file's layout: 1 or 2 for luma-only (YUV400) files and 3 or 4
    // for colour, the larger of each with alpha. bitsPerSample keeps the file's depth even though
    // the pixels are rounded to 8 bits.
    const bool alpha = decoded.alphaPlane != nullptr;
    result.info.bitsPerSample = static_cast<int>(decoded.depth);
    result.info.samplesPerPixel = decoded.yuvFormat == AVIF_PIXEL_FORMAT_YUV400 ? (alpha ? 2 : 1) : (alpha ? 4 : 3);
    if (decoded.icc.data && decoded.icc.size > 0)
        result.info.iccProfile.assign(decoded.icc.data, decoded.icc.data + decoded.icc.size);
    TImageBuffer& image = result.image;
    image = AllocateImage(decoded.width, decoded.height, TPixelFormat::pf24RGB);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, &decoded);
    rgb.depth = 8;
    std::vector<std::uint8_t> bgra;
    // With alpha, libavif fills a separate BGRA buffer of width x 4 bytes per row, which
    // SplitBgraRows then divides into the image. Without alpha, libavif writes BGR straight into
    // the image from row 0, stepping RowLength bytes per row.
    if (alpha) {
        rgb.format = AVIF_RGB_FORMAT_BGRA;
        rgb.rowBytes = decoded.width * 4;
        bgra.resize(static_cast<std::size_t>(rgb.rowBytes) * decoded.height);
        rgb.pixels = bgra.data();
    } else {
        rgb.format = AVIF_RGB_FORMAT_BGR;
        rgb.rowBytes = static_cast<std::uint32_t>(image.RowLength());
        rgb.pixels = image.ScanLine(0);
    }
    CheckRead(avifImageYUVToRGB(&decoded, &rgb));
    if (alpha) SplitBgraRows(bgra.data(), rgb.rowBytes, image);
    ApplyTransformations(decoded, image);
    if (progress) progress(100);
    return result;
}

namespace {

struct AvifWriteDeleter {
    void operator()(avifImage* image) const { avifImageDestroy(image); }
    void operator()(avifEncoder* encoder) const { avifEncoderDestroy(encoder); }
};

// Frees the encoder's output buffer when WriteAvifWith returns or throws. The return statement
// copies the bytes out before this destructor runs.
struct RwDataFreer {
    avifRWData& data;
    ~RwDataFreer() { avifRWDataFree(&data); }
};

void CheckWrite(avifResult result) {
    if (result == AVIF_RESULT_OK) return;
    if (result == AVIF_RESULT_OUT_OF_MEMORY) throw DecodeError("Not enough memory to write the AVIF file");
    throw DecodeError(std::string("The AVIF file cannot be written (") + avifResultToString(result) + ")");
}

// AV1's quantiser (0 best .. 63) for a quality of 0..100, as libavif's own quality scale maps it.
int Quantizer(int quality) { return ((100 - std::clamp(quality, 0, 100)) * 63 + 50) / 100; }

}  // namespace

Bytes WriteAvif(const TImageBuffer& image, const TIOParams& params, const ProgressFn& progress) {
    return WriteAvifWith(image, params, progress, {});
}

Bytes WriteAvifWith(const TImageBuffer& source, const TIOParams& params, const ProgressFn& progress,
                    const Attachments& attachments) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    // Transparency decides whether pixels are handed to libavif as RGBA or RGB.
    const bool alpha = HasTransparency(image);
    const bool lossless = params.AVIF_LOSSLESS;
    // Grey pictures keep luma alone, unless an RGB profile is to describe them; lossless codes
    // the colours themselves at full size.
    const bool grey = attachments.icc.empty() && AllGrey(image);
    // Example: a colour picture with AVIF_CHROMA 4:2:0 and lossless off gives YUV420. The same
    // picture written lossless gives YUV444, whatever AVIF_CHROMA says.
    const avifPixelFormat yuv = grey                                                    ? AVIF_PIXEL_FORMAT_YUV400
                                : lossless || params.AVIF_CHROMA == TAvifChroma::Yuv444 ? AVIF_PIXEL_FORMAT_YUV444
                                                                                        : AVIF_PIXEL_FORMAT_YUV420;
    const std::unique_ptr<avifImage, AvifWriteDeleter> picture(
        avifImageCreate(static_cast<std::uint32_t>(image.Width()), static_cast<std::uint32_t>(image.Height()), 8, yuv));
    if (!picture) throw DecodeError("Not enough memory to write the AVIF file");
    picture->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
    picture->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
    // Lossless colour uses the identity matrix, so the planes hold R, G and B themselves.
    // Luma-only pictures keep BT.601, under which equal R, G and B give that same value as luma.
    picture->matrixCoefficients = lossless && yuv != AVIF_PIXEL_FORMAT_YUV400 ? AVIF_MATRIX_COEFFICIENTS_IDENTITY
                                                                              : AVIF_MATRIX_COEFFICIENTS_BT601;
    picture->yuvRange = AVIF_RANGE_FULL;
    // rowBytes below takes the rows from InterleavedRows as width x 3 or width x 4 bytes each.
    std::vector<std::uint8_t> pixels = InterleavedRows(image, alpha ? 4 : 3);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, picture.get());
    rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.depth = 8;
    rgb.pixels = pixels.data();
    rgb.rowBytes = static_cast<std::uint32_t>(image.Width() * (alpha ? 4 : 3));
    CheckWrite(avifImageRGBToYUV(picture.get(), &rgb));
    if (!attachments.icc.empty()) avifImageSetProfileICC(picture.get(), attachments.icc.data(), attachments.icc.size());
    // libavif takes the EXIF orientation as the file's turn and mirror (irot, imir), which is how
    // AVIF readers learn it; with a picture turned upright it is 1, and there are none.
    if (!attachments.exif.empty())
        avifImageSetMetadataExif(picture.get(), attachments.exif.data(), attachments.exif.size());
    if (!attachments.xmp.empty())
        avifImageSetMetadataXMP(picture.get(), attachments.xmp.data(), attachments.xmp.size());

    const std::unique_ptr<avifEncoder, AvifWriteDeleter> encoder(avifEncoderCreate());
    if (!encoder) throw DecodeError("Not enough memory to write the AVIF file");
    encoder->maxThreads = imageops::WorkerThreads();
    encoder->speed = std::clamp(params.AVIF_SPEED, AVIF_SPEED_SLOWEST, AVIF_SPEED_FASTEST);
    // Quality 100 gives quantiser 0, quality 50 gives (50 x 63 + 50) / 100 = 32, and quality 0
    // gives 63. Setting min and max equal makes the encoder keep one quantiser for colour and
    // alpha alike.
    const int quantizer = lossless ? AVIF_QUANTIZER_LOSSLESS : Quantizer(params.AVIF_QUALITY);
    encoder->minQuantizer = encoder->maxQuantizer = quantizer;
    encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = quantizer;
    // Progress jumps to 10 before the encode and to 100 after it; nothing is reported during the
    // encode itself.
    if (progress) progress(10);
    avifRWData output = AVIF_DATA_EMPTY;
    const RwDataFreer freeOutput{output};
    CheckWrite(avifEncoderWrite(encoder.get(), picture.get(), &output));
    if (progress) progress(100);
    return Bytes(output.data, output.data + output.size);
}

}  // namespace output::codecs
