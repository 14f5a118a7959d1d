/*
 * Reads BMP files by checking the file header and handing the rest to the shared DIB decoder.
 * Writes them as uncompressed, RLE4/RLE8 or 32-bit alpha bitmaps. WriteBmp reduces low depths to a
 * palette and builds the pixel rows bottom row first. It then writes the 14-byte file header, the
 * info header (40 bytes, or 108 with alpha masks), the palette and the pixels, with sizes taken
 * from the finished pixel data.
 */
#include "output/codecs/bmp.h"

#include <cmath>

#include "output/codecs/byte_io.h"
#include "output/codecs/codec_image.h"
#include "output/codecs/dib.h"
#include "output/codecs/palette_reduce.h"

namespace output::codecs {

using imageops::TImageBuffer;
using imageops::TRGB;

DecodedImage ReadBmp(ByteView bytes, const ProgressFn& progress) {
    ByteReader r(bytes);
    // The two magic bytes are read little-endian, so "BM" gives 0x4D42.
    const std::uint16_t magic = r.U16LE();
    if (magic == 0x4142) throw DecodeError("Bitmap arrays (OS/2 \"BA\" files) are not supported");
    if (magic != 0x4D42) throw DecodeError("Not a BMP file");
    r.Skip(8);  // file size and reserved words: often wrong, never needed
    const std::uint32_t pixelOffset = r.U32LE();
    // After the 14-byte file header the reader stands at the info header, where DecodeDib starts.
    return DecodeDib(bytes, r.Position(), pixelOffset, DibKind::File, progress);
}

namespace {

// One row of RLE4/RLE8: runs of 2 or more equal pixels as encoded runs, other stretches of 3
// or more as absolute runs (padded to 16 bits), shorter ones as runs of 1.
void EncodeRleRow(const std::uint8_t* row, int width, bool four, Bytes& out) {
    auto packed = [&](const std::uint8_t* pixels, int count) {
        if (!four) {
            out.insert(out.end(), pixels, pixels + count);
            return;
        }
        for (int i = 0; i < count; i += 2)
            out.push_back(static_cast<std::uint8_t>((pixels[i] << 4) | (i + 1 < count ? pixels[i + 1] : 0)));
    };
    int i = 0;
    while (i < width) {
        int run = 1;
        while (i + run < width && run < 255 && row[i + run] == row[i]) ++run;
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(run));
            // In RLE4 the index fills both nibbles, so every pixel of the run decodes to it.
            out.push_back(static_cast<std::uint8_t>(four ? (row[i] << 4) | row[i] : row[i]));
            i += run;
            continue;
        }
        int j = i;
        while (j < width && j - i < 255 && !(j + 1 < width && row[j] == row[j + 1])) ++j;
        const int count = j - i;
        // Stretches of 1 or 2 cannot be absolute runs, since 0 followed by 1 or 2 marks the end of
        // the bitmap or a delta. Each such pixel becomes a run of one instead.
        if (count < 3) {
            for (int k = i; k < j; ++k) {
                out.push_back(1);
                out.push_back(static_cast<std::uint8_t>(four ? row[k] << 4 : row[k]));
            }
        } else {
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(count));
            const std::size_t start = out.size();
            packed(row + i, count);
            if ((out.size() - start) % 2) out.push_back(0);
        }
        i = j;
    }
}

std::int32_t PixelsPerMetre(double dpi) { return static_cast<std::int32_t>(std::lround(dpi / 0.0254)); }

}  // namespace

Bytes WriteBmp(const TImageBuffer& source, const TIOParams& params, const ProgressFn& progress) {
    const WritableImage writable(source);
    const TImageBuffer& image = *writable;
    const int depth = RoundDepth(params.BITSPERSAMPLE, params.SAMPLESPERPIXEL, {1, 4, 8, 24, 32});
    const int width = image.Width(), height = image.Height();
    // RLE applies only to 4- and 8-bit depths; other depths are written uncompressed whatever
    // BMP_COMPRESSION says.
    const bool rle = params.BMP_COMPRESSION == TRunLength::RLE && (depth == 4 || depth == 8);
    const bool alphaHeader = depth == 32 && image.HasAlphaChannel();
    const std::uint32_t infoSize = alphaHeader ? 108 : 40;

    PalettedImage paletted;
    if (depth <= 8) paletted = ReducePalette(image, 1 << depth);
    const std::uint32_t paletteBytes = static_cast<std::uint32_t>(paletted.palette.size()) * 4;
    const std::uint32_t pixelOffset = 14 + infoSize + paletteBytes;

    // Pixel rows, bottom row first.
    Bytes pixels;
    // Each stored row is padded to a multiple of 4 bytes. Width 10 at 4 bits is (40 + 31) / 32 x 4
    // = 8 bytes, and width 3 at 24 bits is 12 bytes.
    const std::size_t rowSize = static_cast<std::size_t>((static_cast<std::int64_t>(width) * depth + 31) / 32 * 4);
    if (!rle) pixels.reserve(rowSize * height);
    std::vector<TRGB> rgb(width);
    RowProgress report(progress, height);
    for (int stored = 0; stored < height; ++stored) {
        const int y = height - 1 - stored;
        if (rle) {
            EncodeRleRow(paletted.Row(y), width, depth == 4, pixels);
            pixels.push_back(0);
            // Encoded rows end with 0,0. The last stored row, which is the picture's top, ends
            // with 0,1 instead.
            pixels.push_back(stored == height - 1 ? 1 : 0);  // end of row, or of the bitmap
            report(stored + 1);
            continue;
        }
        const std::size_t start = pixels.size();
        pixels.resize(start + rowSize, 0);
        std::uint8_t* out = pixels.data() + start;
        if (depth <= 8) {
            const std::uint8_t* indices = paletted.Row(y);
            const int perByte = 8 / depth;
            for (int x = 0; x < width; ++x)
                out[x / perByte] =
                    static_cast<std::uint8_t>(out[x / perByte] | (indices[x] << (8 - depth * (x % perByte + 1))));
        } else {
            BgrRow(image, y, depth / 8, rgb.data(), out);
        }
        report(stored + 1);
    }

    Bytes file;
    file.reserve(pixelOffset + pixels.size());
    PutText(file, "BM");
    PutU32LE(file, static_cast<std::uint32_t>(pixelOffset + pixels.size()));
    PutU32LE(file, 0);
    PutU32LE(file, pixelOffset);
    PutU32LE(file, infoSize);
    PutU32LE(file, static_cast<std::uint32_t>(width));
    PutU32LE(file, static_cast<std::uint32_t>(height));
    PutU16LE(file, 1);
    PutU16LE(file, static_cast<unsigned>(depth));
    // Compression 1 is RLE8, 2 is RLE4, 3 is bit fields (the alpha header's masks) and 0 is none.
    PutU32LE(file, rle ? (depth == 8 ? 1 : 2) : (alphaHeader ? 3 : 0));
    PutU32LE(file, static_cast<std::uint32_t>(pixels.size()));
    // Example: 72 dpi gives 72 / 0.0254 = 2834.6, rounded to 2835 pixels per metre.
    PutU32LE(file, static_cast<std::uint32_t>(PixelsPerMetre(params.DPIX)));
    PutU32LE(file, static_cast<std::uint32_t>(PixelsPerMetre(params.DPIY)));
    PutU32LE(file, static_cast<std::uint32_t>(paletted.palette.size()));
    PutU32LE(file, 0);
    if (alphaHeader) {
        for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) PutU32LE(file, mask);
        PutU32LE(file, 0x73524742);      // 'sRGB'
        file.insert(file.end(), 48, 0);  // endpoints and gamma, unused for sRGB
    }
    for (const TRGB& c : paletted.palette) {
        PutU8(file, c.b);
        PutU8(file, c.g);
        PutU8(file, c.r);
        PutU8(file, 0);
    }
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

}  // namespace output::codecs
