/*
 * Decodes and encodes WebP through libwebp. ReadWebp asks the bitstream for its size and flags,
 * takes the EXIF orientation and ICC profile from the container's chunks, allocates a pf24RGB
 * picture, then fills it from the first composed animation frame or by decoding a still. Pixels
 * with alpha arrive as BGRA and are split into the picture by SplitBgraRows. WriteWebpWith
 * validates the settings, imports the picture as interleaved RGB or RGBA, encodes into a memory
 * writer and, when attachments are given, rebuilds the file through the mux to add ICCP, EXIF and
 * XMP chunks. Small deleter and guard types release each libwebp object on every exit, throws
 * included.
 */
#include "output/codecs/webp.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "imageops/row_bands.h"
#include "output/codecs/codec_image.h"
#include "output/codecs/exif.h"

namespace output::codecs {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;

constexpr const char* kFormat = "WebP";

// A RIFF header of WebP form: "RIFF" at offset 0, a 4-byte size, then "WEBP" at offset 8, hence
// the 12-byte minimum.
bool HasWebpMagic(ByteView file) {
    return file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0 &&
           std::memcmp(file.data() + 8, "WEBP", 4) == 0;
}

[[noreturn]] void Refuse(ByteView file, VP8StatusCode status) {
    // Data without the magic gets its own message whatever the status. Statuses without a text of
    // their own leave the switch and end in the damaged-file message below; every enumerator is
    // listed.
    if (!HasWebpMagic(file)) throw DecodeError("Not a WebP file");
    switch (status) {
        case VP8_STATUS_NOT_ENOUGH_DATA:
            throw DecodeError(CutShortText(kFormat));
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            throw DecodeError(UnsupportedText(kFormat));
        case VP8_STATUS_OUT_OF_MEMORY:
            throw DecodeError("Not enough memory to read the WebP file");
        case VP8_STATUS_OK:
        case VP8_STATUS_INVALID_PARAM:
        case VP8_STATUS_BITSTREAM_ERROR:
        case VP8_STATUS_SUSPENDED:
        case VP8_STATUS_USER_ABORT:
            break;
    }
    throw DecodeError(DamagedText(kFormat));
}

// One deleter serves both unique_ptr types, the overload chosen by the pointer's type.
struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// The first frame of an animation as the animation shows it.
void DecodeFirstFrame(ByteView file, TImageBuffer& image) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) throw DecodeError("The WebP decoder cannot be set up");
    // BGRA so SplitBgraRows can take the canvas; threads stay off for this decoder.
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData data{file.data(), file.size()};
    const std::unique_ptr<WebPAnimDecoder, DemuxDeleter> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder) throw DecodeError(DamagedText(kFormat, "its animation cannot be read"));
    WebPAnimInfo info;
    // The canvas must match the picture already allocated from the bitstream's features, or the
    // split below would read past the canvas or leave rows unfilled.
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || static_cast<int>(info.canvas_width) != image.Width() ||
        static_cast<int>(info.canvas_height) != image.Height())
        throw DecodeError(DamagedText(kFormat, "its animation cannot be read"));
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp))
        throw DecodeError(DamagedText(kFormat, "its first frame cannot be decoded"));
    // The canvas belongs to the decoder, so it is split into the picture here, before the decoder
    // is deleted; a row is width*4 bytes, 400 for width 100.
    SplitBgraRows(canvas, static_cast<std::size_t>(image.Width()) * 4, image);
}

void DecodeStill(ByteView file, bool alpha, TImageBuffer& image) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) throw DecodeError("The WebP decoder cannot be set up");
    std::vector<std::uint8_t> bgra;
    const std::size_t width = static_cast<std::size_t>(image.Width());
    // With alpha, libwebp writes BGRA into a temporary buffer of width*4 bytes per row, split into
    // the picture after decoding.
    if (alpha) {
        bgra.resize(width * 4 * static_cast<std::size_t>(image.Height()));
        config.output.colorspace = MODE_BGRA;
        config.output.u.RGBA = WebPRGBABuffer{bgra.data(), static_cast<int>(width * 4), bgra.size()};
    } else {
        // Straight into the picture: its rows lie one after the other, RowLength apart.
        config.output.colorspace = MODE_BGR;
        config.output.u.RGBA =
            WebPRGBABuffer{image.ScanLine(0), image.RowLength(),
                           static_cast<std::size_t>(image.RowLength()) * static_cast<std::size_t>(image.Height())};
    }
    // The output buffers belong to this code, so WebPFreeDecBuffer frees only what libwebp
    // allocated itself; it runs before the status check so failure paths release it too.
    config.output.is_external_memory = 1;
    const VP8StatusCode status = WebPDecode(file.data(), file.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) Refuse(file, status);
    // For an opaque still the pixels are already in place from the BGR decode.
    if (alpha) SplitBgraRows(bgra.data(), width * 4, image);
}

// The EXIF orientation (1 without one) and the ICC profile of the extended format's chunks.
void ReadChunks(ByteView file, ImageInfo& info) {
    const WebPData data{file.data(), file.size()};
    // A file the demuxer rejects leaves info unchanged; the pixel decode reports any fault.
    const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
    if (!demux) return;
    const std::uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
    WebPChunkIterator chunk;
    // Chunks are looked up only when the header flags announce them; index 1 is the first chunk of
    // that name, and each chunk found is released after use.
    if ((flags & EXIF_FLAG) && WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
        info.orientation = ExifOrientation(ByteView(chunk.chunk.bytes, chunk.chunk.size));
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    if ((flags & ICCP_FLAG) && WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk)) {
        info.iccProfile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
}

// Frees the picture and clears the memory writer on every exit, including the throws after import
// or encode fails.
struct PictureFreer {
    WebPPicture& picture;
    ~PictureFreer() { WebPPictureFree(&picture); }
};

struct MemoryWriterFreer {
    WebPMemoryWriter& writer;
    ~MemoryWriterFreer() { WebPMemoryWriterClear(&writer); }
};

struct MuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

// The encoded file remade with the attachments as the extended format's chunks; the mux
// sets the header's flags to say they are there.
Bytes WithChunks(const Bytes& encoded, const Attachments& attachments) {
    const WebPData data{encoded.data(), encoded.size()};
    const std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxCreate(&data, 0));
    if (!mux) throw DecodeError("The WebP file cannot be written (its chunks)");
    // Empty attachments are skipped; "XMP " carries a trailing space because chunk names are four
    // characters. Copy flag 1 makes the mux keep its own copy of the bytes.
    for (const auto& [name, bytes] : {std::pair{"ICCP", attachments.icc}, std::pair{"EXIF", attachments.exif},
                                      std::pair{"XMP ", attachments.xmp}}) {
        const WebPData chunk{bytes.data(), bytes.size()};
        if (!bytes.empty() && WebPMuxSetChunk(mux.get(), name, &chunk, 1) != WEBP_MUX_OK)
            throw DecodeError("The WebP file cannot be written (its chunks)");
    }
    // Starts empty so clearing it after a failed assemble is harmless; on success the bytes are
    // copied out before the libwebp buffer is freed.
    WebPData assembled{nullptr, 0};
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
        WebPDataClear(&assembled);
        throw DecodeError("The WebP file cannot be written (its chunks)");
    }
    Bytes file(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return file;
}

}  // namespace

DecodedImage ReadWebp(ByteView file, const ProgressFn& progress) {
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &features);
    if (status != VP8_STATUS_OK) Refuse(file, status);
    DecodedImage result;
    ReadChunks(file, result.info);
    NoteOrientation(result.info.orientation);
    // The size is checked before the picture is allocated.
    CheckDecodeSize(features.width, features.height);
    // Reports whether the source had alpha (4) or not (3); the picture itself is allocated pf24RGB
    // in both cases.
    result.info.samplesPerPixel = features.has_alpha ? 4 : 3;
    TImageBuffer& image = result.image;
    image.AllocateForOverwrite(features.width, features.height, TPixelFormat::pf24RGB);
    // Only 10 and 100 are reported: the decode calls made here give no progress of their own.
    if (progress) progress(10);
    if (features.has_animation) {
        DecodeFirstFrame(file, image);
        // The composed canvas is always BGRA, so an animation without alpha drops the alpha plane
        // afterwards.
        if (!features.has_alpha) image.RemoveAlphaChannel();
    } else
        DecodeStill(file, features.has_alpha, image);
    if (progress) progress(100);
    return result;
}

Bytes WriteWebp(const TImageBuffer& image, const TIOParams& params, const ProgressFn& progress) {
    return WriteWebpWith(image, params, progress, {});
}

Bytes WriteWebpWith(const TImageBuffer& source, const TIOParams& params, const ProgressFn& progress,
                    const Attachments& attachments) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    // Checked up front so the message states the encoder's limit rather than a generic failure.
    if (image.Width() > WEBP_MAX_DIMENSION || image.Height() > WEBP_MAX_DIMENSION)
        throw DecodeError("A WebP picture is at most 16383 pixels wide and high");
    WebPConfig config;
    if (!WebPConfigInit(&config)) throw DecodeError("The WebP encoder cannot be set up");
    config.lossless = params.WEBP_LOSSLESS ? 1 : 0;
    // Out-of-range settings are clamped, not refused: quality 150 becomes 100, method -1 becomes
    // 0, method 9 becomes 6.
    config.quality = static_cast<float>(std::clamp(params.WEBP_QUALITY, 0, 100));
    config.method = std::clamp(params.WEBP_METHOD, 0, 6);
    // Lossless keeps the colour under transparent pixels too: every pixel comes back.
    config.exact = config.lossless;
    // libwebp's threading is used only when more than one worker thread is available.
    config.thread_level = imageops::WorkerThreads() > 1 ? 1 : 0;
    if (!WebPValidateConfig(&config)) throw DecodeError("The WebP encoder cannot take these settings");

    WebPPicture picture;
    if (!WebPPictureInit(&picture)) throw DecodeError("The WebP encoder cannot be set up");
    const PictureFreer freePicture{picture};
    picture.width = image.Width();
    picture.height = image.Height();
    picture.use_argb = 1;
    // Alpha is written only when a pixel is actually transparent; the stride is 3 or 4 bytes per
    // pixel, so width 100 with alpha gives 400.
    const bool alpha = HasTransparency(image);
    const std::vector<std::uint8_t> pixels = InterleavedRows(image, alpha ? 4 : 3);
    const int stride = image.Width() * (alpha ? 4 : 3);
    if (!(alpha ? WebPPictureImportRGBA(&picture, pixels.data(), stride)
                : WebPPictureImportRGB(&picture, pixels.data(), stride)))
        throw DecodeError("Not enough memory to write the WebP file");
    if (progress) progress(10);

    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    const MemoryWriterFreer freeWriter{writer};
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    // The picture's error code separates running out of memory from other encode faults.
    if (!WebPEncode(&config, &picture))
        throw DecodeError(picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY ? "Not enough memory to write the WebP file"
                                                                            : "The WebP file cannot be written");
    // The bytes are copied out; the writer's own buffer is cleared by its guard on return.
    Bytes file(writer.mem, writer.mem + writer.size);
    // Only attachments cost a second pass through the mux; otherwise the encoded file is returned
    // as it is.
    if (!attachments.Empty()) file = WithChunks(file, attachments);
    if (progress) progress(100);
    return file;
}

}  // namespace output::codecs
