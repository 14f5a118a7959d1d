#include "output/codecs/jpeg.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "imageops/colour_math.h"
#include "imageops/pixel_convert.h"
#include "imageops/row_bands.h"
#include "output/codecs/codec_support.h"
#include "output/codecs/codec_util.h"
#include "output/codecs/row_pipeline.h"

namespace output::codecs {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

// libjpeg reports a fatal error by calling error_exit, which must not return: it longjmps
// back into the stage function that set the jump. Those stage functions hold only C data, so
// nothing with a destructor is skipped; the C++ side turns the kept message into a reason.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// Warnings (corrupt data, premature end) do not stop a decode: the damaged part comes out
// grey, as in other viewers.
void IgnoreMessage(j_common_ptr, int) {}

void InstallErrors(ErrorManager& error, jpeg_common_struct& info) {
    info.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = ErrorExit;
    error.pub.emit_message = IgnoreMessage;
    error.message[0] = '\0';
}

constexpr int kRowsPerChunk = 32;
// Pictures from this size on are decoded through a RowPipeline when a second core may be used.
constexpr std::size_t kPipelineBytes = 8u << 20;

// ---- reading ----

struct Decoder {
    jpeg_decompress_struct info;
    ErrorManager error;
    bool created = false;
};

bool ReadHeaderStage(Decoder& d, const std::uint8_t* data, std::size_t size) {
    if (setjmp(d.error.jump)) return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.info, TRUE);
    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    d.info.dct_method = JDCT_ISLOW;
    return true;
}

bool StartStage(Decoder& d) {
    if (setjmp(d.error.jump)) return false;
    jpeg_start_decompress(&d.info);
    return true;
}

// Reads rows [start, end) into rows[0 .. end - start). Rows a decoder that ran dry cannot
// give come out black: the picture they go to was not zeroed beforehand.
bool ReadRowsStage(Decoder& d, JSAMPROW* rows, JDIMENSION start, JDIMENSION end) {
    if (setjmp(d.error.jump)) return false;
    JDIMENSION y = start;
    while (y < end && d.info.output_scanline == y) {
        if (jpeg_read_scanlines(&d.info, rows + (y - start), end - y) == 0) break;
        y = d.info.output_scanline;
    }
    const std::size_t rowBytes =
        std::size_t{d.info.output_width} * static_cast<std::size_t>(d.info.out_color_components);
    for (; y < end; ++y) std::memset(rows[y - start], 0, rowBytes);
    return true;
}

bool FinishDecodeStage(Decoder& d) {
    if (setjmp(d.error.jump)) return false;
    jpeg_finish_decompress(&d.info);
    return true;
}

struct DecoderGuard {
    Decoder& d;
    ~DecoderGuard() {
        if (d.created) jpeg_destroy_decompress(&d.info);
    }
};

[[noreturn]] void Fail(const ErrorManager& error) {
    throw DecodeError(error.message[0] ? error.message : "The JPEG data cannot be decoded");
}

// Adobe applications store CMYK inverted (0 = full ink); a file without the Adobe marker is
// taken as plain CMYK.
void CmykRowToRgb(const std::uint8_t* cmyk, TRGB* out, int width, bool inverted) {
    for (int x = 0; x < width; ++x, cmyk += 4) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        // Now each value is 255 - ink: the colour is (255 - ink) * (255 - black) / 255.
        out[x].r = static_cast<std::uint8_t>((c * k + 127) / 255);
        out[x].g = static_cast<std::uint8_t>((m * k + 127) / 255);
        out[x].b = static_cast<std::uint8_t>((y * k + 127) / 255);
    }
}

// ---- writing ----

struct Encoder {
    jpeg_compress_struct info;
    ErrorManager error;
    bool created = false;
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
};

J_DCT_METHOD DctOf(TJpegDctMethod method) {
    switch (method) {
        case TJpegDctMethod::IFAST:
            return JDCT_IFAST;
        case TJpegDctMethod::FLOAT:
            return JDCT_FLOAT;
        default:
            return JDCT_ISLOW;
    }
}

J_COLOR_SPACE ColourSpaceOf(TJpegColorSpace space) {
    switch (space) {
        case TJpegColorSpace::RGB:
            return JCS_RGB;
        case TJpegColorSpace::GrayScale:
            return JCS_GRAYSCALE;
        case TJpegColorSpace::CMYK:
            return JCS_CMYK;
        case TJpegColorSpace::YCbCrK:
            return JCS_YCCK;
        default:
            return JCS_YCbCr;
    }
}

bool StartCompressStage(Encoder& e, int width, int height, const JpegWriteOptions& o) {
    if (setjmp(e.error.jump)) return false;
    jpeg_create_compress(&e.info);
    e.created = true;
    jpeg_mem_dest(&e.info, &e.output, &e.outputSize);
    e.info.image_width = static_cast<JDIMENSION>(width);
    e.info.image_height = static_cast<JDIMENSION>(height);
    const J_COLOR_SPACE space = ColourSpaceOf(o.colorSpace);
    const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
    e.info.in_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    e.info.input_components = cmyk ? 4 : 3;
    jpeg_set_defaults(&e.info);
    jpeg_set_colorspace(&e.info, space);
    jpeg_set_quality(&e.info, std::clamp(o.quality, 0, 100), TRUE);
    e.info.dct_method = DctOf(o.dctMethod);
    e.info.optimize_coding = o.optimalHuffman ? TRUE : FALSE;
    e.info.smoothing_factor = std::clamp(o.smoothing, 0, 100);
    if (o.progressive) jpeg_simple_progression(&e.info);
    if (o.dpiX > 0 && o.dpiY > 0) {
        e.info.density_unit = 1;
        e.info.X_density = static_cast<UINT16>(std::min(o.dpiX, 65535));
        e.info.Y_density = static_cast<UINT16>(std::min(o.dpiY, 65535));
    }
    jpeg_start_compress(&e.info, TRUE);
    return true;
}

bool WriteRowsStage(Encoder& e, JSAMPROW* rows, JDIMENSION count) {
    if (setjmp(e.error.jump)) return false;
    JDIMENSION done = 0;
    while (done < count) done += jpeg_write_scanlines(&e.info, rows + done, count - done);
    return true;
}

bool FinishCompressStage(Encoder& e) {
    if (setjmp(e.error.jump)) return false;
    jpeg_finish_compress(&e.info);
    return true;
}

struct EncoderGuard {
    Encoder& e;
    ~EncoderGuard() {
        if (e.created) jpeg_destroy_compress(&e.info);
        std::free(e.output);
    }
};

// Inverted (Adobe) CMYK with full black generation: k = 255 - max(r, g, b).
void RgbRowToCmyk(const TRGB* in, std::uint8_t* cmyk, int width) {
    for (int x = 0; x < width; ++x, cmyk += 4) {
        const int r = in[x].r, g = in[x].g, b = in[x].b;
        const int k = std::max({r, g, b});  // 255 - black ink
        if (k == 0) {
            cmyk[0] = cmyk[1] = cmyk[2] = 255;
        } else {
            cmyk[0] = static_cast<std::uint8_t>((r * 255 + k / 2) / k);
            cmyk[1] = static_cast<std::uint8_t>((g * 255 + k / 2) / k);
            cmyk[2] = static_cast<std::uint8_t>((b * 255 + k / 2) / k);
        }
        cmyk[3] = static_cast<std::uint8_t>(k);
    }
}

}  // namespace

DecodedImage ReadJpeg(ByteView file, const ProgressFn& progress) {
    Decoder d{};
    DecoderGuard guard{d};
    InstallErrors(d.error, reinterpret_cast<jpeg_common_struct&>(d.info));
    if (!ReadHeaderStage(d, file.data(), file.size())) Fail(d.error);
    const int width = static_cast<int>(d.info.image_width);
    const int height = static_cast<int>(d.info.image_height);
    CheckDecodeSize(width, height);

    DecodedImage result;
    result.image.AllocateForOverwrite(width, height, TPixelFormat::pf24RGB);
    result.info.bitsPerSample = 8;
    result.info.samplesPerPixel = d.info.num_components == 1 ? 1 : 3;
    if (d.info.density_unit == 1 || d.info.density_unit == 2) {
        const double scale = d.info.density_unit == 2 ? 2.54 : 1.0;
        result.info.dpiX = d.info.X_density * scale;
        result.info.dpiY = d.info.Y_density * scale;
    }
    const bool cmyk = d.info.out_color_space == JCS_CMYK;
    const bool inverted = d.info.saw_Adobe_marker != 0;
    if (!StartStage(d)) Fail(d.error);

    TImageBuffer& image = result.image;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (cmyk ? 4 : 3);
    const auto store = [&image, width, cmyk, inverted](const std::uint8_t* rows, std::size_t stride, int y, int count) {
        for (int i = 0; i < count; ++i, rows += stride) {
            if (cmyk)
                CmykRowToRgb(rows, image.RgbLine(y + i), width, inverted);
            else
                std::memcpy(image.ScanLine(y + i), rows, static_cast<std::size_t>(width) * 3);
        }
    };
    const auto report = [&](int done) {
        if (progress) progress(static_cast<int>(static_cast<std::int64_t>(done) * 100 / height));
    };
    JSAMPROW rows[kRowsPerChunk];
    if (imageops::WorkerThreads() >= 2 && rowBytes * static_cast<std::size_t>(height) >= kPipelineBytes) {
        RowPipeline pipe(rowBytes, kRowsPerChunk, store);
        for (int y = 0; y < height; y += kRowsPerChunk) {
            const int count = std::min(kRowsPerChunk, height - y);
            std::uint8_t* chunk = pipe.Acquire();
            for (int i = 0; i < count; ++i) rows[i] = chunk + rowBytes * static_cast<std::size_t>(i);
            if (!ReadRowsStage(d, rows, static_cast<JDIMENSION>(y), static_cast<JDIMENSION>(y + count))) Fail(d.error);
            pipe.Submit(y, count);
            report(y + count);
        }
        pipe.Finish();
    } else {
        const PagePrefetcher prefetch(image);
        std::vector<std::uint8_t> cmykRows(cmyk ? rowBytes * kRowsPerChunk : 0);
        for (int y = 0; y < height; y += kRowsPerChunk) {
            const int count = std::min(kRowsPerChunk, height - y);
            for (int i = 0; i < count; ++i)
                rows[i] = cmyk ? cmykRows.data() + rowBytes * static_cast<std::size_t>(i) : image.ScanLine(y + i);
            if (!ReadRowsStage(d, rows, static_cast<JDIMENSION>(y), static_cast<JDIMENSION>(y + count))) Fail(d.error);
            if (cmyk) store(cmykRows.data(), rowBytes, y, count);
            report(y + count);
        }
    }
    if (!FinishDecodeStage(d)) Fail(d.error);
    return result;
}

Bytes WriteJpeg(const TImageBuffer& source, const JpegWriteOptions& options, const ProgressFn& progress) {
    const WritableImage writable(source);
    TImageBuffer copy;
    const TImageBuffer* image = &*writable;
    if (image->PixelFormat() != TPixelFormat::pf24RGB) {
        copy = imageops::ToRgb24(*image);
        image = &copy;
    }
    const int width = image->Width();
    const int height = image->Height();
    if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        throw DecodeError("A JPEG image is at most " + std::to_string(JPEG_MAX_DIMENSION) + " pixels wide and high");

    Encoder e{};
    EncoderGuard guard{e};
    InstallErrors(e.error, reinterpret_cast<jpeg_common_struct&>(e.info));
    if (!StartCompressStage(e, width, height, options)) Fail(e.error);
    const bool cmyk = e.info.in_color_space == JCS_CMYK;
    std::vector<std::uint8_t> cmykRows;
    if (cmyk) cmykRows.resize(static_cast<std::size_t>(width) * 4 * kRowsPerChunk);
    JSAMPROW rows[kRowsPerChunk];
    for (int y = 0; y < height; y += kRowsPerChunk) {
        const int count = std::min(kRowsPerChunk, height - y);
        for (int i = 0; i < count; ++i) {
            if (cmyk) {
                rows[i] = cmykRows.data() + static_cast<std::size_t>(i) * width * 4;
                RgbRowToCmyk(image->RgbLine(y + i), rows[i], width);
            } else {
                rows[i] = const_cast<std::uint8_t*>(image->ScanLine(y + i));
            }
        }
        if (!WriteRowsStage(e, rows, static_cast<JDIMENSION>(count))) Fail(e.error);
        if (progress) progress(static_cast<int>((static_cast<std::int64_t>(y + count) * 100) / height));
    }
    if (!FinishCompressStage(e)) Fail(e.error);
    return Bytes(e.output, e.output + e.outputSize);
}

}  // namespace output::codecs
