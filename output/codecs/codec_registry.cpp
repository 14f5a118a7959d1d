#include "output/codecs/codec_registry.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "output/codecs/bmp.h"
#include "output/codecs/camera_raw.h"
#include "output/codecs/dcx.h"
#include "output/codecs/dicom.h"
#include "output/codecs/gif.h"
#include "output/codecs/hdphoto.h"
#include "output/codecs/ico.h"
#include "output/codecs/jpeg.h"
#include "output/codecs/jpeg2000.h"
#include "output/codecs/metafile.h"
#include "output/codecs/netpbm.h"
#include "output/codecs/pcx.h"
#include "output/codecs/pdf.h"
#include "output/codecs/png.h"
#include "output/codecs/postscript.h"
#include "output/codecs/psd.h"
#include "output/codecs/tga.h"
#include "output/codecs/tiff.h"
#include "output/codecs/video_frame.h"
#include "output/codecs/wbmp.h"

namespace output::codecs {
namespace {

using imageops::TImageBuffer;

// The writers' settings taken from the shared record.

Bytes JpegWriter(const TImageBuffer& image, const TIOParams& p, const ProgressFn& progress) {
    JpegWriteOptions o;
    o.quality = p.JPEG_QUALITY;
    o.colorSpace = p.JPEG_COLORSPACE;
    o.dctMethod = p.JPEG_DCTMETHOD;
    o.optimalHuffman = p.JPEG_OPTIMALHUFFMAN;
    o.smoothing = p.JPEG_SMOOTH;
    o.progressive = p.JPEG_PROGRESSIVE;
    o.dpiX = p.DPIX;
    o.dpiY = p.DPIY;
    return WriteJpeg(image, o, progress);
}

Bytes PngWriter(const TImageBuffer& image, const TIOParams& p, const ProgressFn& progress) {
    PngWriteOptions o;
    o.bitsPerSample = p.BITSPERSAMPLE;
    o.samplesPerPixel = p.SAMPLESPERPIXEL;
    o.interlaced = p.PNG_INTERLACED;
    o.background = p.PNG_BACKGROUND;
    o.filter = p.PNG_FILTER;
    o.compression = p.PNG_COMPRESSION;
    o.dpiX = p.DPIX;
    o.dpiY = p.DPIY;
    return WritePng(image, o, progress);
}

Bytes GifWriter(const TImageBuffer& image, const TIOParams& p, const ProgressFn& progress) {
    GifWriteOptions o;
    o.bitsPerSample = p.BITSPERSAMPLE;
    o.transparent = p.GIF_TRANSPARENT;
    o.transparentColour = p.GIF_TRANSPCOLOR;
    o.interlaced = p.GIF_INTERLACED;
    o.background = p.GIF_BACKGROUND;
    o.delay = p.GIF_DELAYTIME;
    o.x = p.GIF_XPOS;
    o.y = p.GIF_YPOS;
    return WriteGif(image, o, progress);
}

Bytes TiffWriter(const TImageBuffer& image, const TIOParams& p, const ProgressFn& progress) {
    TiffWriteOptions o;
    o.bitsPerSample = p.BITSPERSAMPLE;
    o.samplesPerPixel = p.SAMPLESPERPIXEL;
    o.compression = p.TIFF_COMPRESSION;
    o.photometric = p.TIFF_PHOTOMETINTEPRET;
    o.xPosition = p.TIFF_XPOS;
    o.yPosition = p.TIFF_YPOS;
    o.documentName = p.TIFF_DOCUMENTNAME;
    o.imageDescription = p.TIFF_IMAGEDESCRIPTION;
    o.pageName = p.TIFF_PAGENAME;
    o.pageNumber = p.TIFF_PAGENUMBER;
    o.pageCount = p.TIFF_PAGECOUNT;
    o.dpiX = p.DPIX;
    o.dpiY = p.DPIY;
    return WriteTiff(image, o, progress);
}

Jpeg2000WriteOptions Jpeg2000Options(const TIOParams& p) { return {p.J2000_RATE, p.J2000_COLORSPACE}; }

Bytes Jp2Writer(const TImageBuffer& image, const TIOParams& p, const ProgressFn& progress) {
    return WriteJp2(image, Jpeg2000Options(p), progress);
}

Bytes J2kWriter(const TImageBuffer& image, const TIOParams& p, const ProgressFn& progress) {
    return WriteJ2k(image, Jpeg2000Options(p), progress);
}

Bytes BmpWriter(const TImageBuffer& image, const TIOParams& p, const ProgressFn& progress) {
    return WriteBmp(
        image,
        {p.BITSPERSAMPLE, p.SAMPLESPERPIXEL, p.BMP_COMPRESSION == TRunLength::RLE, double(p.DPIX), double(p.DPIY)},
        progress);
}

PcxWriteOptions PcxOptions(const TIOParams& p) {
    return {p.BITSPERSAMPLE, p.SAMPLESPERPIXEL, p.PCX_COMPRESSION == TRunLength::RLE, double(p.DPIX), double(p.DPIY)};
}

Bytes PcxWriter(const TImageBuffer& image, const TIOParams& p, const ProgressFn& progress) {
    return WritePcx(image, PcxOptions(p), progress);
}

Bytes DcxWriter(const TImageBuffer& image, const TIOParams& p, const ProgressFn& progress) {
    return WriteDcx(image, PcxOptions(p), progress);
}

Bytes TgaWriter(const TImageBuffer& image, const TIOParams& p, const ProgressFn& progress) {
    TgaWriteOptions o;
    o.bitsPerSample = p.BITSPERSAMPLE;
    o.samplesPerPixel = p.SAMPLESPERPIXEL;
    o.rle = p.TGA_COMPRESSED;
    o.imageName = p.TGA_IMAGENAME;
    o.descriptor = p.TGA_DESCRIPTOR;
    o.background = p.TGA_BACKGROUND;
    return WriteTga(image, o, progress);
}

Bytes NetpbmWriter(const TImageBuffer& image, const TIOParams& p, const ProgressFn& progress) {
    return WriteNetpbm(image, {p.BITSPERSAMPLE, p.SAMPLESPERPIXEL}, progress);
}

Bytes IcoWriter(const TImageBuffer& image, const TIOParams& p, const ProgressFn& progress) {
    return WriteIco(image, {p.BITSPERSAMPLE, p.SAMPLESPERPIXEL}, progress);
}

Bytes WbmpWriter(const TImageBuffer& image, const TIOParams&, const ProgressFn& progress) {
    return WriteWbmp(image, progress);
}

Bytes PsdWriter(const TImageBuffer& image, const TIOParams&, const ProgressFn& progress) {
    return WritePsd(image, progress);
}

Bytes PdfWriter(const TImageBuffer& image, const TIOParams& p, const ProgressFn& progress) {
    PdfWriteOptions o;
    o.pageWidth = p.PDF_PAPERWIDTH;
    o.pageHeight = p.PDF_PAPERHEIGHT;
    o.bilevelCompression = static_cast<PdfBilevelCompression>(p.PDF_COMPRESSION);
    return WritePdf(image, o, progress);
}

Bytes PostScriptWriter(const TImageBuffer& image, const TIOParams& p, const ProgressFn& progress) {
    return WritePostScript(image, {false, double(p.PDF_PAPERWIDTH), double(p.PDF_PAPERHEIGHT)}, progress);
}

Bytes EpsWriter(const TImageBuffer& image, const TIOParams& p, const ProgressFn& progress) {
    return WritePostScript(image, {true, double(p.PDF_PAPERWIDTH), double(p.PDF_PAPERHEIGHT)}, progress);
}

Bytes HdPhotoWriter(const TImageBuffer& image, const TIOParams& p, const ProgressFn& progress) {
    return WriteHdPhoto(image, p.DPIX, p.DPIY, progress);
}

// In the order of the format list the program documents; one row per extension.
constexpr CodecEntry kCodecs[] = {
    {"tif", ReadTiff, TiffWriter},       {"tiff", ReadTiff, TiffWriter},
    {"fax", ReadTiff, TiffWriter},       {"g3n", ReadTiff, TiffWriter},
    {"g3f", ReadTiff, TiffWriter},       {"xif", ReadTiff, TiffWriter},
    {"gif", ReadGif, GifWriter},         {"jpg", ReadJpeg, JpegWriter},
    {"jpeg", ReadJpeg, JpegWriter},      {"jpe", ReadJpeg, JpegWriter},
    {"jif", ReadJpeg, JpegWriter},       {"pcx", ReadPcx, PcxWriter},
    {"bmp", ReadBmp, BmpWriter},         {"dib", ReadBmp, BmpWriter},
    {"rle", ReadBmp, BmpWriter},         {"ico", ReadIco, IcoWriter},
    {"cur", ReadCur, nullptr},           {"png", ReadPng, PngWriter},
    {"wmf", ReadWmf, nullptr},           {"emf", ReadEmf, nullptr},
    {"tga", ReadTga, TgaWriter},         {"targa", ReadTga, TgaWriter},
    {"vda", ReadTga, TgaWriter},         {"icb", ReadTga, TgaWriter},
    {"vst", ReadTga, TgaWriter},         {"pix", ReadTga, TgaWriter},
    {"win", nullptr, TgaWriter},  // written as Targa, not among the extensions read
    {"pxm", ReadNetpbm, NetpbmWriter},   {"ppm", ReadNetpbm, NetpbmWriter},
    {"pgm", ReadNetpbm, NetpbmWriter},   {"pbm", ReadNetpbm, NetpbmWriter},
    {"wbmp", ReadWbmp, WbmpWriter},      {"jp2", ReadJp2, Jp2Writer},
    {"j2k", ReadJ2k, J2kWriter},         {"jpc", ReadJ2k, J2kWriter},
    {"j2c", ReadJ2k, J2kWriter},         {"dcx", ReadDcx, DcxWriter},
    {"crw", ReadCameraRaw, nullptr},     {"cr2", ReadCameraRaw, nullptr},
    {"nef", ReadCameraRaw, nullptr},     {"raw", ReadCameraRaw, nullptr},
    {"pef", ReadCameraRaw, nullptr},     {"raf", ReadCameraRaw, nullptr},
    {"x3f", ReadCameraRaw, nullptr},     {"bay", ReadCameraRaw, nullptr},
    {"orf", ReadCameraRaw, nullptr},     {"srf", ReadCameraRaw, nullptr},
    {"mrw", ReadCameraRaw, nullptr},     {"dcr", ReadCameraRaw, nullptr},
    {"sr2", ReadCameraRaw, nullptr},     {"psd", ReadPsd, PsdWriter},
    {"dcm", ReadDicom, nullptr},         {"dic", ReadDicom, nullptr},
    {"dicom", ReadDicom, nullptr},       {"wdp", ReadHdPhoto, HdPhotoWriter},
    {"hdp", ReadHdPhoto, HdPhotoWriter}, {"avi", ReadVideoFrame, nullptr},
    {"mpeg", ReadVideoFrame, nullptr},   {"mpg", ReadVideoFrame, nullptr},
    {"wmv", ReadVideoFrame, nullptr},    {"ps", nullptr, PostScriptWriter},
    {"eps", nullptr, EpsWriter},         {"pdf", nullptr, PdfWriter},
};

}  // namespace

std::span<const CodecEntry> Codecs() { return kCodecs; }

const CodecEntry* FindCodec(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    if (extension.size() < 2) return nullptr;
    extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto it = std::find_if(std::begin(kCodecs), std::end(kCodecs),
                                 [&](const CodecEntry& entry) { return entry.extension == extension; });
    return it == std::end(kCodecs) ? nullptr : &*it;
}

}  // namespace output::codecs
