#include "output/codecs/jpeg.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "imageops/colour_math.h"
#include "imageops/pixel_convert.h"
#include "imageops/row_bands.h"
#include "output/codecs/codec_image.h"
#include "output/codecs/colour_profile.h"
#include "output/codecs/exif.h"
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
    int code;           // libjpeg's message code of the failure
    bool tooManyScans;  // the reader's scan limit, not libjpeg, stopped the decode
};

void ErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, error->message);
    error->code = info->err->msg_code;
    std::longjmp(error->jump, 1);
}

// The writer's warnings say nothing the file would suffer from.
void IgnoreMessage(j_common_ptr, int) {}

// A reader's warning that the data are corrupt or end early stops the decode like an error:
// a picture with a grey or smeared remainder must not pass for a good one. Notes on the
// file's markers, and bytes skipped between segments (which cost no picture data), pass.
void StopOnDamage(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    switch (info->err->msg_code) {
        case JWRN_ARITH_BAD_CODE:
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_JPEG_EOF:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
            ErrorExit(info);
            break;
        default:
            break;
    }
}

void InstallErrors(ErrorManager& error, jpeg_common_struct& info, void (*emit)(j_common_ptr, int) = IgnoreMessage) {
    info.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = ErrorExit;
    error.pub.emit_message = emit;
    error.message[0] = '\0';
    error.code = 0;
    error.tooManyScans = false;
}

constexpr int kRowsPerChunk = 32;
// Pictures from this size on are decoded through a RowPipeline when a second core may be used.
constexpr std::size_t kPipelineBytes = 8u << 20;

// ---- reading ----

// Every scan of a progressive file is a pass over the whole picture, so a small file of
// thousands of scans costs minutes. Real encoders write at most a few dozen; libjpeg-turbo
// suggests this limit for files from untrusted sources.
constexpr int kMaxScans = 500;

// The file's bytes, and once they run out an end-of-image marker, without libjpeg's warning:
// whether running dry cost picture data is judged by DryIsHarmless.
struct Source {
    jpeg_source_mgr pub;
    bool ranDry;
};

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
    static const JOCTET kEnd[] = {0xFF, JPEG_EOI};
    auto* source = reinterpret_cast<Source*>(info->src);
    source->ranDry = true;
    source->pub.next_input_byte = kEnd;
    source->pub.bytes_in_buffer = sizeof kEnd;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    if (static_cast<unsigned long>(count) >= info->src->bytes_in_buffer) {
        FillInput(info);  // a segment that runs past the end: what follows is the end marker
        return;
    }
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

struct Decoder {
    jpeg_decompress_struct info;
    ErrorManager error;
    Source source;
    jpeg_progress_mgr progress;
    JOCTET* icc = nullptr;  // the ICC profile of the APP2 segments, malloc'ed by libjpeg
    unsigned iccSize = 0;
    bool multiScan = false;
    bool dryAccepted = false;
    bool created = false;
};

void LimitScans(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= kMaxScans) return;
    auto* error = reinterpret_cast<ErrorManager*>(info->err);
    error->tooManyScans = true;
    std::longjmp(error->jump, 1);
}

constexpr int kExifMarker = JPEG_APP0 + 1;

// The orientation of the first EXIF segment; 1 without one.
int Orientation(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next)
        if (marker->marker == kExifMarker && marker->data_length >= 6 && std::memcmp(marker->data, "Exif\0\0", 6) == 0)
            return ExifOrientation(ByteView(marker->data, marker->data_length));
    return 1;
}

bool ReadHeaderStage(Decoder& d, const std::uint8_t* data, std::size_t size) {
    if (setjmp(d.error.jump)) return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    d.source.pub = {data, size, InitSource, FillInput, SkipInput, jpeg_resync_to_restart, TermSource};
    d.source.ranDry = false;
    d.info.src = &d.source.pub;
    d.progress = {};
    d.progress.progress_monitor = LimitScans;
    d.info.progress = &d.progress;
    jpeg_save_markers(&d.info, kExifMarker, 0xFFFF);
    jpeg_save_markers(&d.info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&d.info, TRUE);
    // A profile whose chunks are missing or damaged is left out, with a warning we ignore.
    if (!jpeg_read_icc_profile(&d.info, &d.icc, &d.iccSize)) d.icc = nullptr;
    d.multiScan = jpeg_has_multiple_scans(&d.info);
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

// Huffman coding spends at least one bit on every 8 × 8 block (on its DC difference, in
// sequential and progressive files alike), so fewer bytes after the first scan header than
// blocks / 8 means the data are missing: found before the picture, or libjpeg's coefficient
// memory of a progressive file, is allocated at the size the header claims.
bool EnoughData(const jpeg_decompress_struct& info) {
    if (info.arith_code) return true;
    std::uint64_t blocks = 0;
    for (int i = 0; i < info.num_components; ++i)
        blocks += std::uint64_t{info.comp_info[i].width_in_blocks} * info.comp_info[i].height_in_blocks;
    return std::uint64_t{info.src->bytes_in_buffer} * 8 >= blocks;
}

// Whether running out of data cannot have cost picture data unnoticed, so that a file whose
// data are whole but whose end marker is missing still decodes. The Huffman decoder warns when
// it needs bits the data lack; a progressive file may also lack whole scans, which shows in
// the precision reached by each coefficient (0 = full). The arithmetic decoder pads silently,
// and non-interleaved sequential files are too rare to tell apart.
bool DryIsHarmless(const Decoder& d) {
    if (d.info.arith_code) return false;
    if (!d.multiScan) return true;
    if (!d.info.progressive_mode || !d.info.coef_bits) return false;
    for (int c = 0; c < d.info.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (d.info.coef_bits[c][k] != 0) return false;
    return true;
}

[[noreturn]] void FailRead(const Decoder& d) {
    if (d.error.tooManyScans)
        throw DecodeError("The JPEG file has more than " + std::to_string(kMaxScans) +
                          " scans, far more than any picture needs; it is damaged or made to stall readers");
    if (d.error.code == JERR_NO_SOI) throw DecodeError("Not a JPEG file");
    if (d.source.ranDry) throw DecodeError(CutShortText("JPEG"));
    std::string_view detail = d.error.message;
    if (detail.rfind("Corrupt JPEG data: ", 0) == 0) detail.remove_prefix(19);
    switch (d.error.code) {
        case JERR_OUT_OF_MEMORY:
            throw DecodeError("Not enough memory to read the JPEG file");
        case JERR_ARITH_NOTIMPL:
        case JERR_CONVERSION_NOTIMPL:
        case JERR_IMAGE_TOO_BIG:
        case JERR_NOT_COMPILED:
        case JERR_NOTIMPL:
        case JERR_SOF_UNSUPPORTED:
            throw DecodeError(UnsupportedText("JPEG", detail));
        default:
            throw DecodeError(DamagedText("JPEG", detail));
    }
}

// Called once the data ran dry, and again after each later stage; the verdict is taken when
// dryness first shows (a progressive file's is final once its scans are read).
void CheckDry(Decoder& d) {
    if (!d.source.ranDry || d.dryAccepted) return;
    if (!DryIsHarmless(d)) throw DecodeError(CutShortText("JPEG"));
    d.dryAccepted = true;
}

struct DecoderGuard {
    Decoder& d;
    ~DecoderGuard() {
        if (d.created) jpeg_destroy_decompress(&d.info);
        std::free(d.icc);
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
        case TJpegDctMethod::ISLOW:
            break;
    }
    return JDCT_ISLOW;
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
        case TJpegColorSpace::YCbCr:
            break;
    }
    return JCS_YCbCr;
}

bool StartCompressStage(Encoder& e, int width, int height, const TIOParams& p) {
    if (setjmp(e.error.jump)) return false;
    jpeg_create_compress(&e.info);
    e.created = true;
    jpeg_mem_dest(&e.info, &e.output, &e.outputSize);
    e.info.image_width = static_cast<JDIMENSION>(width);
    e.info.image_height = static_cast<JDIMENSION>(height);
    const J_COLOR_SPACE space = ColourSpaceOf(p.JPEG_COLORSPACE);
    const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
    e.info.in_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    e.info.input_components = cmyk ? 4 : 3;
    jpeg_set_defaults(&e.info);
    jpeg_set_colorspace(&e.info, space);
    jpeg_set_quality(&e.info, std::clamp(p.JPEG_QUALITY, 0, 100), TRUE);
    e.info.dct_method = DctOf(p.JPEG_DCTMETHOD);
    e.info.optimize_coding = p.JPEG_OPTIMALHUFFMAN ? TRUE : FALSE;
    e.info.smoothing_factor = std::clamp(p.JPEG_SMOOTH, 0, 100);
    if (p.JPEG_PROGRESSIVE) jpeg_simple_progression(&e.info);
    if (p.DPIX > 0 && p.DPIY > 0) {
        e.info.density_unit = 1;
        e.info.X_density = static_cast<UINT16>(std::min(p.DPIX, 65535));
        e.info.Y_density = static_cast<UINT16>(std::min(p.DPIY, 65535));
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

// The largest of 8, 4, 2 and 1 that leaves the longer side of a fullWidth x fullHeight
// picture at least side pixels long (1 when side is 0 or less).
unsigned ReductionFor(int fullWidth, int fullHeight, int side) {
    if (side <= 0) return 1;
    const int longer = std::max(fullWidth, fullHeight);
    int denominator = 8;
    while (denominator > 1 && (longer + denominator - 1) / denominator < side) denominator /= 2;
    return static_cast<unsigned>(denominator);
}

// The whole picture, or with reduceToSide above 0 a picture libjpeg scales down in its
// inverse DCT (1/2, 1/4 or 1/8 of each side): far cheaper than decoding whole and shrinking.
DecodedImage DecodeJpeg(ByteView file, const ProgressFn& progress, int reduceToSide) {
    Decoder d{};
    DecoderGuard guard{d};
    InstallErrors(d.error, reinterpret_cast<jpeg_common_struct&>(d.info), StopOnDamage);
    if (!ReadHeaderStage(d, file.data(), file.size())) FailRead(d);
    const int orientation = Orientation(d.info);
    NoteOrientation(orientation);
    // The file's own size is checked, as for any reader, whatever the decode gives.
    CheckDecodeSize(static_cast<int>(d.info.image_width), static_cast<int>(d.info.image_height));
    if (!EnoughData(d.info)) throw DecodeError(CutShortText("JPEG"));
    d.info.scale_num = 1;
    d.info.scale_denom =
        ReductionFor(static_cast<int>(d.info.image_width), static_cast<int>(d.info.image_height), reduceToSide);

    DecodedImage result;
    result.info.bitsPerSample = 8;
    result.info.samplesPerPixel = d.info.num_components == 1 ? 1 : 3;
    result.info.orientation = orientation;
    if (d.info.density_unit == 1 || d.info.density_unit == 2) {
        const double scale = d.info.density_unit == 2 ? 2.54 : 1.0;
        result.info.dpiX = d.info.X_density * scale;
        result.info.dpiY = d.info.Y_density * scale;
    }
    const bool cmyk = d.info.out_color_space == JCS_CMYK;
    const bool inverted = d.info.saw_Adobe_marker != 0;
    const ByteView icc = d.icc ? ByteView(d.icc, d.iccSize) : ByteView();
    // CMYK goes to sRGB through the file's own profile where it has one; the pixels are then
    // sRGB and carry no profile on.
    const CmykToSrgb throughProfile(cmyk ? icc : ByteView(), inverted);
    if (!throughProfile.Usable()) result.info.iccProfile.assign(icc.begin(), icc.end());
    // A file of several scans is read whole here.
    if (!StartStage(d)) FailRead(d);
    CheckDry(d);
    const int width = static_cast<int>(d.info.output_width);
    const int height = static_cast<int>(d.info.output_height);

    TImageBuffer& image = result.image;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (cmyk ? 4 : 3);
    const auto store = [&image, width, cmyk, inverted, &throughProfile](const std::uint8_t* rows, std::size_t stride,
                                                                        int y, int count) {
        for (int i = 0; i < count; ++i, rows += stride) {
            if (cmyk && throughProfile.Usable())
                throughProfile.Convert(rows, image.RgbLine(y + i), width);
            else if (cmyk)
                CmykRowToRgb(rows, image.RgbLine(y + i), width, inverted);
            else
                std::memcpy(image.ScanLine(y + i), rows, static_cast<std::size_t>(width) * 3);
        }
    };
    const auto report = [&](int done) {
        if (progress) progress(static_cast<int>(static_cast<std::int64_t>(done) * 100 / height));
    };
    JSAMPROW rows[kRowsPerChunk];
    const auto readRows = [&](std::uint8_t* first, std::size_t stride, int y, int count) {
        for (int i = 0; i < count; ++i) rows[i] = first + stride * static_cast<std::size_t>(i);
        if (!ReadRowsStage(d, rows, static_cast<JDIMENSION>(y), static_cast<JDIMENSION>(y + count))) FailRead(d);
        CheckDry(d);
    };
    // The first rows prove that the data are there before the picture is allocated.
    std::vector<std::uint8_t> band(rowBytes * kRowsPerChunk);
    const int firstRows = std::min(kRowsPerChunk, height);
    readRows(band.data(), rowBytes, 0, firstRows);
    image.AllocateForOverwrite(width, height, TPixelFormat::pf24RGB);
    store(band.data(), rowBytes, 0, firstRows);
    report(firstRows);

    if (imageops::WorkerThreads() >= 2 && rowBytes * static_cast<std::size_t>(height) >= kPipelineBytes) {
        RowPipeline pipe(rowBytes, kRowsPerChunk, store);
        for (int y = firstRows; y < height; y += kRowsPerChunk) {
            const int count = std::min(kRowsPerChunk, height - y);
            readRows(pipe.Acquire(), rowBytes, y, count);
            pipe.Submit(y, count);
            report(y + count);
        }
        pipe.Finish();
    } else {
        const PagePrefetcher prefetch(image);
        for (int y = firstRows; y < height; y += kRowsPerChunk) {
            const int count = std::min(kRowsPerChunk, height - y);
            if (cmyk) {
                readRows(band.data(), rowBytes, y, count);
                store(band.data(), rowBytes, y, count);
            } else {
                readRows(image.ScanLine(y), static_cast<std::size_t>(image.RowLength()), y, count);
            }
            report(y + count);
        }
    }
    if (!FinishDecodeStage(d)) FailRead(d);
    CheckDry(d);
    return result;
}

}  // namespace

DecodedImage ReadJpeg(ByteView file, const ProgressFn& progress) { return DecodeJpeg(file, progress, 0); }

DecodedImage ReadJpegReduced(ByteView file, int side) { return DecodeJpeg(file, {}, side); }

Bytes WriteJpeg(const TImageBuffer& source, const TIOParams& params, const ProgressFn& progress) {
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
    if (!StartCompressStage(e, width, height, params)) Fail(e.error);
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
