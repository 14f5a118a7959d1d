#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "imageops/pixel_types.h"

namespace base {
struct InputFailure;
}

namespace output {

// A file that cannot be opened or created; the message is the one the user sees.
class FileIOError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A format settings file that opened but does not hold a complete record of ours.
class FormatFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Cannot open file "<path>". <system text>" and "Cannot create file ..." for errno.
std::string CannotOpenText(const std::filesystem::path& path, int error);
// "Cannot open file "<path>". It is a pipe, not a file" and the like.
std::string CannotOpenText(const std::filesystem::path& path, const base::InputFailure& failure);
std::string CannotCreateText(const std::filesystem::path& path, int error);

// The numeric values are the stored positions: append, never reorder.
enum class TJpegColorSpace : int { RGB, GrayScale, YCbCr, CMYK, YCbCrK };
enum class TJpegDctMethod : int { ISLOW, IFAST, FLOAT };
// In the order the TIFF settings offer them.
enum class TTiffCompression : int { Uncompressed, Ccitt1D, G3Fax1D, G3Fax2D, G4Fax, Lzw, Jpeg, PackBits, Zip };
enum class TTiffPhotometric : int { WHITEISZERO, BLACKISZERO, RGB, RGBPALETTE, TRANSPMASK, CMYK, YCBCR, CIELAB };
// Adaptive chooses, row by row, the filter whose result looks the most compressible.
enum class TPngFilter : int { None, Sub, Paeth, Adaptive };
enum class TRunLength : int { Uncompressed, RLE };
enum class TJ2000ColorSpace : int { GrayScale, RGB, YCbCr };
// Compression of bilevel images in a PDF.
enum class TPdfCompression : int { Uncompressed, RunLength, G4Fax, Flate };
// How an AVIF's colour is sampled: at half size each way (4:2:0) or at full size (4:4:4).
enum class TAvifChroma : int { Yuv420, Yuv444 };

// The save parameters of every output format, and what a reader learned about the file it
// read (depth, resolution). One record is shared by all writers: each takes only its own
// fields and the shared colour depth.
struct TIOParams {
    // Colour depth shared by all formats: 1 x 1 bilevel, 4 x 1 sixteen colours, 8 x 1 256
    // colours (grey when the image is grey), 8 x 3 true colour; 16 x n for 16-bit samples.
    int BITSPERSAMPLE = 8;
    int SAMPLESPERPIXEL = 3;
    int DPIX = 300;  // dots per inch
    int DPIY = 300;

    int JPEG_QUALITY = 80;  // 0..100
    TJpegColorSpace JPEG_COLORSPACE = TJpegColorSpace::YCbCr;
    TJpegDctMethod JPEG_DCTMETHOD = TJpegDctMethod::ISLOW;
    bool JPEG_OPTIMALHUFFMAN = false;
    int JPEG_SMOOTH = 0;  // 0..100
    bool JPEG_PROGRESSIVE = false;

    TTiffCompression TIFF_COMPRESSION = TTiffCompression::Uncompressed;
    TTiffPhotometric TIFF_PHOTOMETINTEPRET = TTiffPhotometric::RGB;
    double TIFF_XPOS = 0;  // inches
    double TIFF_YPOS = 0;
    std::string TIFF_DOCUMENTNAME;
    std::string TIFF_IMAGEDESCRIPTION;
    std::string TIFF_PAGENAME;
    int TIFF_PAGENUMBER = -1;  // -1: not written
    int TIFF_PAGECOUNT = -1;

    bool GIF_TRANSPARENT = false;
    imageops::TColor GIF_TRANSPCOLOR = 0;
    bool GIF_INTERLACED = false;
    imageops::TColor GIF_BACKGROUND = 0;
    int GIF_DELAYTIME = 0;  // hundredths of a second
    int GIF_XPOS = 0;
    int GIF_YPOS = 0;

    TRunLength BMP_COMPRESSION = TRunLength::Uncompressed;
    TRunLength PCX_COMPRESSION = TRunLength::RLE;

    bool PNG_INTERLACED = false;
    imageops::TColor PNG_BACKGROUND = 0;
    TPngFilter PNG_FILTER = TPngFilter::None;
    int PNG_COMPRESSION = 5;  // deflate level 0..9

    bool TGA_COMPRESSED = true;
    std::string TGA_IMAGENAME;
    std::string TGA_DESCRIPTOR;
    imageops::TColor TGA_BACKGROUND = 0;

    double J2000_RATE = 1.0;  // compressed size as a fraction of the raw size; 1 = lossless
    TJ2000ColorSpace J2000_COLORSPACE = TJ2000ColorSpace::RGB;

    int PDF_PAPERWIDTH = 595;  // points
    int PDF_PAPERHEIGHT = 842;
    TPdfCompression PDF_COMPRESSION = TPdfCompression::G4Fax;

    // The defaults were measured on photographs for the web: each quality is the lowest whose
    // results a photographer would accept at full size, at an encoder effort that stays fast.
    int WEBP_QUALITY = 80;  // 0..100
    bool WEBP_LOSSLESS = false;
    int WEBP_METHOD = 4;  // 0 fastest .. 6 smallest

    int AVIF_QUALITY = 60;  // 0..100, colour and alpha
    int AVIF_SPEED = 6;     // 0 slowest, smallest .. 10 fastest
    TAvifChroma AVIF_CHROMA = TAvifChroma::Yuv420;
    bool AVIF_LOSSLESS = false;

    int HEIC_QUALITY = 50;  // 0..100
    bool HEIC_LOSSLESS = false;

    int JXL_QUALITY = 85;  // 0..100
    int JXL_EFFORT = 7;    // 1 fastest .. 9 smallest
    bool JXL_LOSSLESS = false;

    void Assign(const TIOParams& other) { *this = other; }
    friend bool operator==(const TIOParams&, const TIOParams&) = default;
};

// Format.dat: a UTF-8 text file of our own layout. The first line is the magic
// "Photerra format settings" followed by a blank and the layout version; then one line
// "KEY=value" per field of TIOParams, in any order, each exactly once (enumerations by the
// names of their values, colours and numbers in decimal, texts with backslash escapes for
// backslash, line feed and carriage return); the last line is "END". A file missing any of
// this is refused whole. Layout 2 added the WebP, AVIF, HEIC and JPEG XL fields: a layout 1
// file has none of them, and they take their defaults.

// Reads the file into params. On any failure params is reset to the defaults and the
// function throws: FileIOError "Cannot open file ..." when the file cannot be opened or read,
// FormatFileError naming the fault when it is foreign, newer, truncated or damaged.
void LoadFormatFile(const std::filesystem::path& path, TIOParams& params);
// Writes through a temporary file renamed over the target; throws FileIOError
// "Cannot create file ..." when it cannot, leaving any old file untouched.
void SaveFormatFile(const std::filesystem::path& path, const TIOParams& params);

}  // namespace output
