/*
 * Reads and writes TIFF images held in memory through libtiff, using client callbacks that work on
 * a TiffStream. When reading, the callbacks serve a byte source. When writing, they fill a sink
 * and can also read that sink back. ReadTiff takes the tags of the directory libtiff opens into a
 * Page and picks one of three readers: a 1-bit strip reader, an 8-bit contiguous grey, RGB or
 * CIELab reader, or libtiff's RGBA reader for everything else. WriteTiff turns the params and the
 * image into a Plan, sets the tags, then builds each row with MakeRow and writes it as a scanline.
 * Failures surface as DecodeError, carrying the first message libtiff reported.
 */
#include "output/codecs/tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "imageops/colour_math.h"
#include "output/codecs/c_byte_buffers.h"
#include "output/codecs/codec_image.h"
#include "output/codecs/palette_reduce.h"

namespace output::codecs {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;
using imageops::TRGB;

// libtiff reports errors by return codes and through the handle's error handler, which keeps
// the first message as the reason; nothing jumps.
struct TiffStream {
    // Used only while reading; `writing` chooses which of the two buffers the callbacks work on.
    CByteSource source;  // reading
    CByteSink sink;      // writing
    bool writing = false;
    // Empty until libtiff reports an error; ErrorHandler then fills it once and leaves it as it
    // is.
    char message[512] = {};
};

// While writing, libtiff can read back bytes it has already written, so reads are then served from
// the sink's own buffer. A read returns fewer bytes than asked, or none, when the position is near
// or past the written size.
tmsize_t ReadProc(thandle_t handle, void* bytes, tmsize_t size) {
    auto* s = static_cast<TiffStream*>(handle);
    if (!s->writing) return static_cast<tmsize_t>(SourceRead(s->source, bytes, static_cast<std::size_t>(size)));
    // A position past the end, which a seek can produce, yields 0 available bytes rather than
    // wrapping round.
    const std::size_t available = s->sink.position < s->sink.size ? s->sink.size - s->sink.position : 0;
    const std::size_t n = std::min(static_cast<std::size_t>(size), available);
    if (n) std::memcpy(bytes, s->sink.data + s->sink.position, n);
    s->sink.position += n;
    return static_cast<tmsize_t>(n);
}

// Writes are refused while reading. A failed sink write returns -1, so libtiff reports the failure
// itself.
tmsize_t WriteProc(thandle_t handle, void* bytes, tmsize_t size) {
    auto* s = static_cast<TiffStream*>(handle);
    if (!s->writing) return -1;
    return SinkWrite(s->sink, bytes, static_cast<std::size_t>(size)) ? size : -1;
}

// The new position is the base plus the offset: 0 for SEEK_SET, the current position for SEEK_CUR,
// the size for SEEK_END. For example, SEEK_END with offset 0 on a 100-byte source gives 100. The
// result may lie past the end; reads there return nothing.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* s = static_cast<TiffStream*>(handle);
    std::size_t& position = s->writing ? s->sink.position : s->source.position;
    const std::size_t size = s->writing ? s->sink.size : s->source.size;
    const std::size_t base = whence == SEEK_CUR ? position : whence == SEEK_END ? size : 0;
    position = base + static_cast<std::size_t>(offset);
    return static_cast<toff_t>(position);
}

// The stream belongs to the caller, so closing the handle releases nothing here.
int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t handle) {
    auto* s = static_cast<TiffStream*>(handle);
    return static_cast<toff_t>(s->writing ? s->sink.size : s->source.size);
}

// Only the source can be mapped. Returning 0 while writing tells libtiff to use ReadProc instead.
int MapProc(thandle_t handle, void** base, toff_t* size) {
    auto* s = static_cast<TiffStream*>(handle);
    if (s->writing) return 0;
    *base = const_cast<std::uint8_t*>(s->source.data);
    *size = static_cast<toff_t>(s->source.size);
    return 1;
}

// Nothing was allocated by MapProc, so there is nothing to release.
void UnmapProc(thandle_t, void*, toff_t) {}

// Only the first error is kept, because later errors tend to follow from it. vsnprintf cuts the
// text to 511 characters plus the terminator. Returning 1 marks the message as handled.
int ErrorHandler(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    auto* s = static_cast<TiffStream*>(user);
    if (!s->message[0]) std::vsnprintf(s->message, sizeof s->message, format, arguments);
    return 1;
}

// Warnings are dropped, so they can never reach `message` or fail a read or write.
int WarningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffClose {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// The handlers get the stream as their user data, so errors raised while the file is opening
// already land in `message`. The options are freed once the open call returns, whether it
// succeeded or not. A null result means failure; if the options could not be allocated, `message`
// stays empty.
std::unique_ptr<TIFF, TiffClose> Open(TiffStream& stream, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, ErrorHandler, &stream);
    TIFFOpenOptionsSetWarningHandlerExtR(options, WarningHandler, &stream);
    TIFF* tif = TIFFClientOpenExt("image", mode, &stream, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                  UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return std::unique_ptr<TIFF, TiffClose>(tif);
}

// Prefers libtiff's own first message over the fallback text.
[[noreturn]] void Fail(const TiffStream& stream, const char* fallback) {
    throw DecodeError(stream.message[0] ? stream.message : fallback);
}

// libtiff's reading failures in the user's words, its own text as detail. A file that does
// not start as TIFF files do is not one; anything else is damage (a cut-short file shows as a
// directory or strip that cannot be read).
[[noreturn]] void FailRead(const TiffStream& stream) {
    // A TIFF starts with "II" (little-endian), whose version high byte at offset 3 is 0, or with
    // "MM" (big-endian), whose version high byte at offset 2 is 0. Fewer than 4 bytes, or any
    // other start, means the data is not TIFF at all.
    const CByteSource& file = stream.source;
    const bool tiff = file.size >= 4 && ((file.data[0] == 'I' && file.data[1] == 'I' && file.data[3] == 0) ||
                                         (file.data[0] == 'M' && file.data[1] == 'M' && file.data[2] == 0));
    if (!tiff) throw DecodeError("Not a TIFF file");
    // The right signature in fewer than 8 bytes, the length of the classic header, means the file
    // was cut short rather than damaged.
    if (file.size < 8) throw DecodeError(CutShortText("TIFF"));
    throw DecodeError(DamagedText("TIFF", stream.message));
}

// ---- reading ----

struct Page {
    // Width and height stay 0 when their tags are missing, because TIFFGetField leaves its output
    // untouched on failure.
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    int alphaSample = -1;  // index of the alpha sample among the samples
    // True when the colour samples are premultiplied by the alpha, so the readers have to divide
    // it back out.
    bool associated = false;
    bool tiled = false;
};

Page ReadPage(TIFF* tif) {
    Page p;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &p.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &p.orientation);
    // Without a photometric tag, three or more samples are taken as RGB and fewer as min-is-black
    // grey.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric))
        p.photometric = p.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    // Extra samples are the last extraCount samples of each pixel, so the first alpha among them
    // sits at samples - extraCount + i. For RGBA with one extra sample, that is 4 - 1 + 0 = 3.
    // Extra samples that are not alpha are skipped.
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra))
        for (int i = 0; i < extraCount; ++i)
            if (extra[i] == EXTRASAMPLE_ASSOCALPHA || extra[i] == EXTRASAMPLE_UNASSALPHA) {
                p.alphaSample = p.samples - extraCount + i;
                p.associated = extra[i] == EXTRASAMPLE_ASSOCALPHA;
                break;
            }
    p.tiled = TIFFIsTiled(tif) != 0;
    return p;
}

// Rounded division, capped at 255. For example, value 64 with alpha 128 gives (16320 + 64) / 128 =
// 128. An alpha of 0 gives 0, so a fully transparent pixel becomes black.
std::uint8_t Unpremultiply(int value, int alpha) {
    return alpha == 0 ? 0 : static_cast<std::uint8_t>(std::min(255, (value * 255 + alpha / 2) / alpha));
}

// The layouts our row readers take. The orientation tag does not matter to them: reading gives
// the raster as stored, and turning it upright is a step of its own.
bool StrippedContiguous(const Page& p) { return !p.tiled && p.planar == PLANARCONFIG_CONTIG; }

// Bilevel pages, row by row straight into the bits.
void ReadBilevel(TIFF* tif, TiffStream& stream, const Page& p, TImageBuffer& image, const ProgressFn& progress) {
    // In the 1-bit buffer a set bit means white, as in min-is-black data, so min-is-white rows are
    // inverted.
    const bool invert = p.photometric == PHOTOMETRIC_MINISWHITE;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    const std::size_t bytes = (p.width + 7) / 8;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0) FailRead(stream);
        std::uint8_t* out = image.ScanLine(static_cast<int>(y));
        for (std::size_t i = 0; i < bytes; ++i) out[i] = invert ? static_cast<std::uint8_t>(~row[i]) : row[i];
        // Keeps only the bits of real pixels in the last byte. For a width of 10, 10 % 8 = 2 and
        // 0xFF00 >> 2 cut to a byte is 0xC0, which keeps the two leftmost bits.
        if (p.width % 8) out[bytes - 1] &= static_cast<std::uint8_t>(0xFF00 >> (p.width % 8));  // clear the padding
        // Reports once every 64 rows. On a 1000-row page, row 63 reports 6 percent.
        if (progress && y % 64 == 63) progress(static_cast<int>(static_cast<std::uint64_t>(y) * 100 / p.height));
    }
}

// 8-bit TIFF CIELab back to sRGB, the inverse of RgbToLab below (white D65).
TRGB LabToRgb(const std::uint8_t* lab) {
    // The stored L* of 0..255 is scaled back to 0..100. The a* and b* bytes are read as signed
    // values, -128..127.
    const double l = lab[0] * 100.0 / 255.0;
    const double a = static_cast<std::int8_t>(lab[1]);
    const double b = static_cast<std::int8_t>(lab[2]);
    const double fy = (l + 16.0) / 116.0, fx = fy + a / 500.0, fz = fy - b / 200.0;
    const auto finv = [](double t) {
        // Inverts the cube-root curve, including its linear segment below the 216/24389 threshold.
        return t * t * t > 216.0 / 24389.0 ? t * t * t : (116.0 * t - 16.0) * 27.0 / 24389.0;
    };
    // Scales X and Z by the D65 white, so that a = b = 0 with L = 100 lands on white.
    const double x = finv(fx) * 0.95047, y = finv(fy), z = finv(fz) * 1.08883;
    const auto encode = [](double v) {
        v = std::clamp(v, 0.0, 1.0);
        // The sRGB transfer curve, applied after clamping to 0..1, so colours outside the gamut
        // saturate instead of wrapping.
        const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
        return static_cast<std::uint8_t>(std::lround(s * 255.0));
    };
    return TRGB{encode(0.0557 * x - 0.2040 * y + 1.0570 * z), encode(-0.9689 * x + 1.8758 * y + 0.0415 * z),
                encode(3.2406 * x - 1.5372 * y - 0.4986 * z)};
}

// 8-bit grey, RGB or CIELab pages with at most one extra sample, row by row.
void ReadContiguous8(TIFF* tif, TiffStream& stream, const Page& p, TImageBuffer& image, const ProgressFn& progress) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    const bool grey = p.photometric == PHOTOMETRIC_MINISBLACK || p.photometric == PHOTOMETRIC_MINISWHITE;
    const bool invert = p.photometric == PHOTOMETRIC_MINISWHITE;
    const bool lab = p.photometric == PHOTOMETRIC_CIELAB;
    // The step between pixels, in bytes, within a row of interleaved 8-bit samples.
    const int n = p.samples;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0) FailRead(stream);
        TRGB* out = image.RgbLine(static_cast<int>(y));
        std::uint8_t* alpha = p.alphaSample >= 0 ? image.GetAlphaChannel().ScanLine(static_cast<int>(y)) : nullptr;
        const std::uint8_t* in = row.data();
        for (std::uint32_t x = 0; x < p.width; ++x, in += n) {
            const int a = alpha ? in[p.alphaSample] : 255;
            // A grey pixel uses its single sample for all three channels.
            int r = in[0], g = grey ? in[0] : in[1], b = grey ? in[0] : in[2];
            if (invert) r = g = b = 255 - in[0];
            // For Lab, the first three samples are L, a and b, and they replace the RGB values
            // read above.
            if (lab) {
                const TRGB c = LabToRgb(in);
                r = c.r, g = c.g, b = c.b;
            }
            // For premultiplied files the colours are divided by the alpha, so the buffer always
            // holds straight colour with a separate alpha plane.
            if (alpha && p.associated) {
                r = Unpremultiply(r, a);
                g = Unpremultiply(g, a);
                b = Unpremultiply(b, a);
            }
            out[x] = TRGB{static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r)};
            if (alpha) alpha[x] = static_cast<std::uint8_t>(a);
        }
        if (progress && y % 64 == 63) progress(static_cast<int>(static_cast<std::uint64_t>(y) * 100 / p.height));
    }
}

// Everything else through libtiff's RGBA reader, which premultiplies any alpha. It flips the
// raster from the file's orientation to the one asked for (as far as a flip goes: 5-8 would
// need a turn), so asking for the file's own gives the raster as stored.
void ReadAnyLayout(TIFF* tif, TiffStream& stream, const Page& p, TImageBuffer& image) {
    // Checks the whole layout up front and explains any refusal in `reason`. libtiff starts some
    // of its refusal texts with "Sorry, ", which is removed before the text is wrapped.
    char reason[1024] = {};
    if (!TIFFRGBAImageOK(tif, reason)) {
        std::string_view detail = reason;
        if (detail.rfind("Sorry, ", 0) == 0) detail.remove_prefix(7);
        throw DecodeError(UnsupportedText("TIFF", detail));
    }
    // Holds one packed 32-bit RGBA value per pixel for the whole page.
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(p.width) * p.height);
    // Values outside 1..8 are treated as top-left, which matches the orientation ReadTiff records
    // for them.
    const int stored = p.orientation >= ORIENTATION_TOPLEFT && p.orientation <= ORIENTATION_LEFTBOT
                           ? p.orientation
                           : ORIENTATION_TOPLEFT;
    if (!TIFFReadRGBAImageOriented(tif, p.width, p.height, raster.data(), stored, 0)) FailRead(stream);
    // The alpha plane is filled only when the page has an alpha sample. Otherwise the reader's
    // alpha is ignored and the colours are kept as they are.
    const bool hasAlpha = p.alphaSample >= 0;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        const std::uint32_t* in = raster.data() + static_cast<std::size_t>(y) * p.width;
        TRGB* out = image.RgbLine(static_cast<int>(y));
        std::uint8_t* alpha = hasAlpha ? image.GetAlphaChannel().ScanLine(static_cast<int>(y)) : nullptr;
        for (std::uint32_t x = 0; x < p.width; ++x) {
            // TIFFGetR, TIFFGetG, TIFFGetB and TIFFGetA extract the 8-bit channels from the packed
            // value.
            const int a = static_cast<int>(TIFFGetA(in[x]));
            int r = static_cast<int>(TIFFGetR(in[x])), g = static_cast<int>(TIFFGetG(in[x])),
                b = static_cast<int>(TIFFGetB(in[x]));
            if (alpha) {
                r = Unpremultiply(r, a);
                g = Unpremultiply(g, a);
                b = Unpremultiply(b, a);
                alpha[x] = static_cast<std::uint8_t>(a);
            }
            out[x] = TRGB{static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r)};
        }
    }
}

// ---- writing ----

enum class Layout { Bilevel, Grey, Palette, Rgb, Cmyk, Lab };

struct Plan {
    // Layout decides how MakeRow builds a row. bits is the bits per sample. alpha appends an
    // unassociated alpha sample. photometric and compression are the tag values written to the
    // file.
    Layout layout;
    int bits;
    bool alpha;
    std::uint16_t photometric;
    std::uint16_t compression;
};

// The CCITT schemes, which encode only 1-bit data; PlanFor always sends them to the bilevel
// layout.
bool IsFax(TTiffCompression c) {
    return c == TTiffCompression::Ccitt1D || c == TTiffCompression::G3Fax1D || c == TTiffCompression::G3Fax2D ||
           c == TTiffCompression::G4Fax;
}

// Uncompressed, and any value not listed, both map to COMPRESSION_NONE.
std::uint16_t CompressionTag(TTiffCompression c) {
    switch (c) {
        case TTiffCompression::Ccitt1D:
            return COMPRESSION_CCITTRLE;
        case TTiffCompression::G3Fax1D:
        case TTiffCompression::G3Fax2D:
            return COMPRESSION_CCITTFAX3;
        case TTiffCompression::G4Fax:
            return COMPRESSION_CCITTFAX4;
        case TTiffCompression::Lzw:
            return COMPRESSION_LZW;
        case TTiffCompression::Jpeg:
            return COMPRESSION_JPEG;
        case TTiffCompression::PackBits:
            return COMPRESSION_PACKBITS;
        case TTiffCompression::Zip:
            return COMPRESSION_ADOBE_DEFLATE;
        case TTiffCompression::Uncompressed:
            break;
    }
    return COMPRESSION_NONE;
}

Plan PlanFor(const TImageBuffer& image, const TIOParams& p) {
    using P = TTiffPhotometric;
    // JPEG cannot store palettes, CIELab, alpha or 16-bit samples here, so each branch below gives
    // way to it.
    const bool jpeg = p.TIFF_COMPRESSION == TTiffCompression::Jpeg;
    const bool greyAsked = p.TIFF_PHOTOMETINTEPRET == P::WHITEISZERO || p.TIFF_PHOTOMETINTEPRET == P::BLACKISZERO;
    const std::uint16_t greySense =
        p.TIFF_PHOTOMETINTEPRET == P::WHITEISZERO ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
    const bool transparent = HasTransparency(image);
    // Carries the compression tag into every branch below.
    Plan plan{Layout::Rgb, 8, false, PHOTOMETRIC_RGB, CompressionTag(p.TIFF_COMPRESSION)};

    // Fax compression, or a request for 1 bit with fewer than 3 samples and no JPEG, gives 1-bit
    // data. A fax file is min-is-white unless black-is-zero is asked for. For example, G4Fax with
    // RGB asked becomes min-is-white.
    if (IsFax(p.TIFF_COMPRESSION) || (!jpeg && p.SAMPLESPERPIXEL < 3 && p.BITSPERSAMPLE <= 1)) {
        // Fax readers expect 0 = white unless told otherwise.
        const bool whiteIsZero = p.TIFF_PHOTOMETINTEPRET == P::WHITEISZERO ||
                                 (IsFax(p.TIFF_COMPRESSION) && p.TIFF_PHOTOMETINTEPRET != P::BLACKISZERO);
        return {Layout::Bilevel, 1, false,
                static_cast<std::uint16_t>(whiteIsZero ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK),
                plan.compression};
    }
    // 16 bits per sample are used whenever more than 8 are asked and JPEG is not chosen.
    const bool sixteen = p.BITSPERSAMPLE > 8 && !jpeg;
    if (p.SAMPLESPERPIXEL < 3 || greyAsked) {
        // Grey is used when it is asked for, when the image has no colour, or when JPEG or 16 bits
        // rules out a palette; it carries alpha when the image has any transparency. Otherwise the
        // colours go to a palette of 2, 4 or 8 bits. For example, BITSPERSAMPLE 3 gives 4 bits and
        // 16 entries.
        if (greyAsked || AllGrey(image) || jpeg || sixteen)
            return {Layout::Grey, sixteen ? 16 : 8, transparent, greySense, plan.compression};
        const int bits = p.BITSPERSAMPLE <= 2 ? 2 : p.BITSPERSAMPLE <= 4 ? 4 : 8;
        return {Layout::Palette, bits, false, PHOTOMETRIC_PALETTE, plan.compression};
    }
    // With three or more samples, only RGB palette, CMYK and CIELab change the layout. The palette
    // and Lab layouts give way to JPEG; CMYK does not. None of these three carries alpha.
    switch (p.TIFF_PHOTOMETINTEPRET) {
        case P::RGBPALETTE:
            if (!jpeg) return {Layout::Palette, 8, false, PHOTOMETRIC_PALETTE, plan.compression};
            break;
        case P::CMYK:
            return {Layout::Cmyk, 8, false, PHOTOMETRIC_SEPARATED, plan.compression};
        case P::CIELAB:
            if (!jpeg) return {Layout::Lab, 8, false, PHOTOMETRIC_CIELAB, plan.compression};
            break;
        case P::WHITEISZERO:
        case P::BLACKISZERO:
        case P::RGB:
        case P::TRANSPMASK:
        case P::YCBCR:
            break;
    }
    return {Layout::Rgb, sixteen ? 16 : 8, transparent && !jpeg,
            static_cast<std::uint16_t>(jpeg ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB), plan.compression};
}

int Samples(const Plan& plan) {
    switch (plan.layout) {
        case Layout::Rgb:
        case Layout::Lab:
            // The bool adds one sample when alpha is written.
            return 3 + plan.alpha;
        case Layout::Cmyk:
            return 4;
        case Layout::Grey:
            return 1 + plan.alpha;
        case Layout::Bilevel:
        case Layout::Palette:
            break;
    }
    return 1;
}

// sRGB (D65) to CIE L*a*b* with the D65 white, as 8-bit TIFF CIELab: L* 0..255 for 0..100,
// a* and b* signed bytes.
void RgbToLab(TRGB c, std::uint8_t* out) {
    // Undoes the sRGB transfer curve to get linear light.
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
    // Linear sRGB to XYZ, with X and Z divided by the D65 white so that white maps to 1, 1, 1.
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    const auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    const double l = 116.0 * f(y) - 16.0;
    const double a = 500.0 * (f(x) - f(y));
    const double bb = 200.0 * (f(y) - f(z));
    // L* is stored as 0..255 for 0..100; white gives L = 100, which is stored as 255. a* and b*
    // are clamped to a signed byte and stored by their bit pattern.
    out[0] = static_cast<std::uint8_t>(std::clamp(std::lround(l * 255.0 / 100.0), 0L, 255L));
    out[1] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp(std::lround(a), -128L, 127L)));
    out[2] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp(std::lround(bb), -128L, 127L)));
}

TRGB PixelAt(const TImageBuffer& image, int y, int x) {
    if (image.PixelFormat() == TPixelFormat::pf1g) {
        // Pixels are packed most significant bit first, and a set bit is white.
        const std::uint8_t v = ((image.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
        return TRGB{v, v, v};
    }
    return image.RgbLine(y)[x];
}

void MakeRow(const TImageBuffer& image, const Plan& plan, const PalettedImage& indexed, int y, std::uint8_t* out) {
    const int width = image.Width();
    // Without an alpha channel, the alpha written at the end of each pixel is 255.
    const std::uint8_t* alpha = image.HasAlphaChannel() ? image.AlphaChannel()->ScanLine(y) : nullptr;
    switch (plan.layout) {
        case Layout::Bilevel: {
            const bool invert = plan.photometric == PHOTOMETRIC_MINISWHITE;
            const std::size_t bytes = (static_cast<std::size_t>(width) + 7) / 8;
            if (image.PixelFormat() == TPixelFormat::pf1g) {
                const std::uint8_t* in = image.ScanLine(y);
                // Copies the packed bits as they are, the padding bits included. A set bit is
                // white, so only min-is-white output needs inverting.
                for (std::size_t i = 0; i < bytes; ++i) out[i] = invert ? static_cast<std::uint8_t>(~in[i]) : in[i];
            } else {
                // Starts every bit at black for the chosen sense, then flips the bit of each pixel
                // whose grey is 128 or more. For example, x = 10 flips mask 0x20 in byte 1.
                std::memset(out, invert ? 0xFF : 0, bytes);
                for (int x = 0; x < width; ++x)
                    if (imageops::RGBToGray(image.RgbLine(y)[x]) >= 128)
                        out[x >> 3] ^= static_cast<std::uint8_t>(0x80 >> (x & 7));
            }
            return;
        }
        case Layout::Palette: {
            const std::uint8_t* indices = indexed.Row(y);
            const int depth = plan.bits;
            // Each index takes a whole byte, so the row is the index row itself.
            if (depth == 8) {
                std::memcpy(out, indices, static_cast<std::size_t>(width));
                return;
            }
            // Packs indices most significant first. At depth 4 there are two per byte: x = 2
            // shifts by 4 and x = 3 by 0, both into byte 1. The indices fit in their bits because
            // ReducePalette was asked for at most 1 << bits colours.
            std::memset(out, 0, (static_cast<std::size_t>(width) * depth + 7) / 8);
            const int perByte = 8 / depth;
            for (int x = 0; x < width; ++x)
                out[x / perByte] =
                    static_cast<std::uint8_t>(out[x / perByte] | (indices[x] << (8 - depth * (x % perByte + 1))));
            return;
        }
        case Layout::Grey:
        case Layout::Rgb:
        case Layout::Cmyk:
        case Layout::Lab:
            break;
    }
    const bool sixteen = plan.bits == 16;
    std::uint8_t* o = out;
    const auto put = [&](int v) {
        if (sixteen) {
            // Multiplying by 257 spreads 0..255 over the full 16-bit range: 255 becomes 65535.
            const auto wide = static_cast<std::uint16_t>(v * 257);
            std::memcpy(o, &wide, 2);  // the file's byte order is the host's
            o += 2;
        } else {
            *o++ = static_cast<std::uint8_t>(v);
        }
    };
    for (int x = 0; x < width; ++x) {
        const TRGB c = PixelAt(image, y, x);
        switch (plan.layout) {
            case Layout::Grey: {
                const int grey = imageops::RGBToGray(c);
                put(plan.photometric == PHOTOMETRIC_MINISWHITE ? 255 - grey : grey);
                break;
            }
            case Layout::Cmyk: {
                // K is the distance of the brightest channel from 255, and each ink is the
                // remaining part scaled by 255 / (255 - K), rounded. Pure red gives C 0, M 255, Y
                // 255, K 0. Any grey gives zero inks and K = 255 - grey. Black, where K = 255,
                // gives zero inks without dividing by zero.
                const int k = 255 - std::max({c.r, c.g, c.b});
                const auto ink = [k](int v) {
                    return k == 255 ? 0 : ((255 - v - k) * 255 + (255 - k) / 2) / (255 - k);
                };
                put(ink(c.r));
                put(ink(c.g));
                put(ink(c.b));
                put(k);
                break;
            }
            case Layout::Lab:
                // Lab plans are always 8 bits, so the three bytes go straight into the row and
                // skip `put`.
                RgbToLab(c, o);
                o += 3;
                break;
            case Layout::Bilevel:
            case Layout::Palette:
            case Layout::Rgb:
                put(c.r);
                put(c.g);
                put(c.b);
                break;
        }
        if (plan.alpha) put(alpha ? alpha[x] : 255);
    }
}

}  // namespace

DecodedImage ReadTiff(ByteView file, const ProgressFn& progress) {
    TiffStream stream;
    stream.source = CByteSource{file.data(), file.size(), 0};
    // Mapped: the file is in memory already, and libtiff reads uncompressed tiles only so
    // (unmapped, it compares their size with its rounded-up read buffer and refuses them).
    const auto tif = Open(stream, "r");
    // A failed open is classified by the file's first bytes: not TIFF, cut short, or damaged.
    if (!tif) FailRead(stream);
    const Page p = ReadPage(tif.get());
    const bool recorded = p.orientation >= ORIENTATION_TOPLEFT && p.orientation <= ORIENTATION_LEFTBOT;
    // Orientation values outside 1..8 are recorded as 1, top-left.
    const int orientation = recorded ? p.orientation : 1;
    NoteOrientation(orientation);
    // This comes before the image and the RGBA raster are allocated.
    CheckDecodeSize(p.width, p.height);

    DecodedImage result;
    result.info.bitsPerSample = p.bits;
    result.info.samplesPerPixel = p.samples;
    result.info.orientation = orientation;
    std::uint32_t iccSize = 0;
    const void* icc = nullptr;
    // The profile is copied, because its bytes belong to the TIFF handle, which is closed when
    // ReadTiff returns.
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc) {
        const auto* bytes = static_cast<const std::uint8_t*>(icc);
        result.info.iccProfile.assign(bytes, bytes + iccSize);
    }
    float dpiX = 0, dpiY = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
    // Resolution is recorded only when it has a unit and both values are finite. Centimetres are
    // converted to inches: 118.11 per cm gives 300 dpi.
    if (unit != RESUNIT_NONE && TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &dpiX) &&
        TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &dpiY) && std::isfinite(dpiX) && std::isfinite(dpiY)) {
        const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        result.info.dpiX = dpiX * scale;
        result.info.dpiY = dpiY * scale;
    }

    const bool bilevel = p.bits == 1 && p.samples == 1 &&
                         (p.photometric == PHOTOMETRIC_MINISWHITE || p.photometric == PHOTOMETRIC_MINISBLACK);
    const bool colour = p.photometric == PHOTOMETRIC_RGB || p.photometric == PHOTOMETRIC_CIELAB;
    // The 8-bit fast path takes grey with one sample, or with alpha as its second sample, and RGB
    // or Lab with three samples, or with alpha as its fourth.
    const bool greyOrRgb = (p.photometric == PHOTOMETRIC_MINISWHITE || p.photometric == PHOTOMETRIC_MINISBLACK)
                               ? p.samples == 1 || (p.samples == 2 && p.alphaSample == 1)
                               : colour && (p.samples == 3 || (p.samples == 4 && p.alphaSample == 3));
    TImageBuffer& image = result.image;
    image.Allocate(static_cast<int>(p.width), static_cast<int>(p.height),
                   bilevel && StrippedContiguous(p) ? TPixelFormat::pf1g : TPixelFormat::pf24RGB);
    const PagePrefetcher prefetch(image);
    if (bilevel && StrippedContiguous(p)) {
        ReadBilevel(tif.get(), stream, p, image, progress);
    } else if (p.bits == 8 && greyOrRgb && StrippedContiguous(p)) {
        ReadContiguous8(tif.get(), stream, p, image, progress);
    } else {
        ReadAnyLayout(tif.get(), stream, p, image);
    }
    // ReadAnyLayout reports no progress of its own, so its pages jump straight to 100.
    if (progress) progress(100);
    return result;
}

Bytes WriteTiff(const TImageBuffer& source, const TIOParams& params, const ProgressFn& progress) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    const Plan plan = PlanFor(image, params);
    // Fails before anything is written when libtiff was built without the chosen codec.
    if (!TIFFIsCODECConfigured(plan.compression)) throw DecodeError("This TIFF compression is not available");
    PalettedImage indexed;
    // Asks for at most as many colours as the depth can index: 16 for 4 bits, 256 for 8.
    if (plan.layout == Layout::Palette) indexed = ReducePalette(image, 1 << plan.bits);

    TiffStream stream;
    stream.writing = true;
    const SinkFreer freeSink{stream.sink};
    auto tif = Open(stream, "w");
    if (!tif) Fail(stream, "The TIFF file cannot be written");
    TIFF* t = tif.get();
    const int samples = Samples(plan);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.Width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.Height()));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(plan.bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(samples));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // MakeRow produces rows from the top, so the file declares top-left orientation.
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_COMPRESSION, plan.compression);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, plan.photometric);
    // The two G3 variants share one compression tag and differ only in this option, 2-D coding or
    // none.
    if (params.TIFF_COMPRESSION == TTiffCompression::G3Fax2D)
        TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
    if (params.TIFF_COMPRESSION == TTiffCompression::G3Fax1D) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, 0);
    if (plan.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    if (plan.layout == Layout::Cmyk) TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
    // The D65 chromaticity, matching the white that RgbToLab uses.
    if (plan.layout == Layout::Lab) {
        float d65[] = {0.3127f, 0.3290f};
        TIFFSetField(t, TIFFTAG_WHITEPOINT, d65);
    }
    // Unassociated, because MakeRow writes colours without premultiplying them by the alpha.
    if (plan.alpha) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    std::vector<std::uint16_t> red, green, blue;
    if (plan.layout == Layout::Palette) {
        // The colour map must hold 2^bits entries per channel. Unused entries stay black, and the
        // 8-bit palette values are scaled by 257.
        const std::size_t entries = std::size_t{1} << plan.bits;
        red.assign(entries, 0), green.assign(entries, 0), blue.assign(entries, 0);
        for (std::size_t i = 0; i < indexed.palette.size(); ++i) {
            red[i] = static_cast<std::uint16_t>(indexed.palette[i].r * 257);
            green[i] = static_cast<std::uint16_t>(indexed.palette[i].g * 257);
            blue[i] = static_cast<std::uint16_t>(indexed.palette[i].b * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    // Resolution is written only when both values are positive, always in inches.
    if (params.DPIX > 0 && params.DPIY > 0) {
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(params.DPIX));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(params.DPIY));
    }
    if (params.TIFF_XPOS != 0 || params.TIFF_YPOS != 0) {
        // Positions are counted in resolution units: inches unless no resolution is written.
        if (!(params.DPIX > 0 && params.DPIY > 0)) TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        // Negative positions are written as 0.
        TIFFSetField(t, TIFFTAG_XPOSITION, static_cast<float>(std::max(0.0, params.TIFF_XPOS)));
        TIFFSetField(t, TIFFTAG_YPOSITION, static_cast<float>(std::max(0.0, params.TIFF_YPOS)));
    }
    if (!params.TIFF_DOCUMENTNAME.empty()) TIFFSetField(t, TIFFTAG_DOCUMENTNAME, params.TIFF_DOCUMENTNAME.c_str());
    if (!params.TIFF_IMAGEDESCRIPTION.empty())
        TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, params.TIFF_IMAGEDESCRIPTION.c_str());
    if (!params.TIFF_PAGENAME.empty()) TIFFSetField(t, TIFFTAG_PAGENAME, params.TIFF_PAGENAME.c_str());
    // A negative page number leaves the tag out; a negative page count is written as 0.
    if (params.TIFF_PAGENUMBER >= 0)
        TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(params.TIFF_PAGENUMBER),
                     static_cast<std::uint16_t>(std::max(0, params.TIFF_PAGECOUNT)));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    // Any error raised while setting the tags stops the write before a single row is produced.
    if (stream.message[0]) Fail(stream, "");

    // At least 1 byte, so `data()` points into real storage even when libtiff reports a zero row
    // size.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(std::max<tmsize_t>(TIFFScanlineSize(t), 1)));
    for (int y = 0; y < image.Height(); ++y) {
        MakeRow(image, plan, indexed, y, row.data());
        if (TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
            Fail(stream, "The TIFF file cannot be written");
        if (progress && y % 64 == 63) progress(static_cast<int>(static_cast<std::int64_t>(y) * 100 / image.Height()));
    }
    // Flushing and then closing the handle writes the remaining strips and the directory. Errors
    // from the close can only show afterwards, in `message` or in the sink's failure flag.
    if (!TIFFFlush(t)) Fail(stream, "The TIFF file cannot be written");
    tif.reset();
    // A sink failure without a libtiff message is reported as running out of memory.
    if (stream.message[0] || stream.sink.failed) Fail(stream, "Not enough memory to write the TIFF file");
    if (progress) progress(100);
    return SinkTake(stream.sink);
}

}  // namespace output::codecs
