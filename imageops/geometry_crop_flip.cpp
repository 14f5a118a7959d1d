/*
 * Crop and Flip change the colour plane and then, when one exists, the alpha plane in the same
 * way, so both keep one size. CropPlane copies the overlap of the rectangle and the source into
 * the result and leaves the rest zero. FlipRows swaps mirrored rows for a vertical flip and
 * reverses pixels within each row for a horizontal one, handling 1-bit planes bit by bit. CropSize
 * validates the rectangle before Crop allocates anything.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "imageops/geometry.h"

namespace imageops {
namespace {

// 1-bit rows store pixels most significant bit first: pixel 10 is bit 5 of byte 1, mask 0x20.
bool Bit(const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
void SetBit(std::uint8_t* row, int x, bool on) {
    const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
    if (on)
        row[x >> 3] |= mask;
    else
        row[x >> 3] &= static_cast<std::uint8_t>(~mask);
}

// Copies the part of the source inside the rectangle at (x1, y1) of the result's size;
// result pixels outside the source stay zero.
TImageBuffer CropPlane(const TImageBuffer& source, int x1, int y1, int width, int height) {
    TImageBuffer result(width, height, source.PixelFormat());
    result.Palette() = source.Palette();
    // The overlap is worked out in long long so that x1 + width cannot overflow. With x1 = -5 and
    // width 20 on a 10-wide source, source columns 0..9 go to result columns 5..14.
    const long long left = std::max<long long>(x1, 0);
    const long long right = std::min<long long>(static_cast<long long>(x1) + width, source.Width());
    const long long top = std::max<long long>(y1, 0);
    const long long bottom = std::min<long long>(static_cast<long long>(y1) + height, source.Height());
    // With no overlap the whole result stays zero, which is black with alpha 0.
    if (left >= right || top >= bottom) return result;
    const int bits = source.BitCount();
    for (auto y = static_cast<int>(top); y < bottom; ++y) {
        const std::uint8_t* in = source.ScanLine(y);
        std::uint8_t* out = result.ScanLine(static_cast<int>(y - y1));
        // 1-bit rows cannot be moved with memcpy when the offset is not a multiple of eight, so
        // they are copied bit by bit.
        if (bits == 1) {
            for (auto x = static_cast<int>(left); x < right; ++x) SetBit(out, static_cast<int>(x - x1), Bit(in, x));
        } else {
            const int bytes = bits / 8;
            std::memcpy(out + (left - x1) * bytes, in + left * bytes, static_cast<std::size_t>((right - left) * bytes));
        }
    }
    return result;
}

void FlipRows(TImageBuffer& plane, TFlipDir direction) {
    const int width = plane.Width();
    const int height = plane.Height();
    const int bits = plane.BitCount();
    if (direction == TFlipDir::fdVertical) {
        const auto rowBytes = static_cast<std::size_t>(plane.RowLength());
        // Only the top half of the rows is walked, and each row is exchanged with its mirror, so
        // no two bands touch the same rows. The middle row of an odd height stays where it is.
        ForEachRowBand(height / 2, [&](int begin, int end) {
            for (int y = begin; y < end; ++y)
                std::swap_ranges(plane.ScanLine(y), plane.ScanLine(y) + rowBytes, plane.ScanLine(height - 1 - y));
        });
        return;
    }
    ForEachRowBand(height, [&](int begin, int end) {
        // Each band has one scratch copy, reused across its rows. The 1-bit path reads from it
        // because writing the row in place would overwrite bits that have not been read yet.
        std::vector<std::uint8_t> copy;
        for (int y = begin; y < end; ++y) {
            std::uint8_t* row = plane.ScanLine(y);
            if (bits == 24) {
                std::reverse(plane.RgbLine(y), plane.RgbLine(y) + width);
            } else if (bits == 8) {
                std::reverse(row, row + width);
            } else if (bits == 1) {
                copy.assign(row, row + plane.RowLength());
                for (int x = 0; x < width; ++x) SetBit(row, x, Bit(copy.data(), width - 1 - x));
            } else {
                // Other byte-aligned depths swap whole pixels, working inward from both ends.
                const int bytes = bits / 8;
                for (int a = 0, b = width - 1; a < b; ++a, --b)
                    std::swap_ranges(row + a * bytes, row + (a + 1) * bytes, row + b * bytes);
            }
        }
    });
}

}  // namespace

PictureSize CropSize(int width, int height, int x1, int y1, int x2, int y2) {
    // The full-image rectangle returns the current size before any check runs.
    if (x1 == 0 && y1 == 0 && x2 == width - 1 && y2 == height - 1) return {width, height};
    if (x2 < x1 || y2 < y1)
        throw ImageError("Cannot crop to the empty rectangle (" + std::to_string(x1) + ", " + std::to_string(y1) +
                         ") - (" + std::to_string(x2) + ", " + std::to_string(y2) + ")");
    // The corners are inclusive, so columns 0..9 give a width of 10. long long keeps x2 − x1 + 1
    // exact before the pixel-limit check.
    const PictureSize size{static_cast<long long>(x2) - x1 + 1, static_cast<long long>(y2) - y1 + 1};
    CheckImageSize(size.width, size.height);
    return size;
}

void Crop(TImageBuffer& image, int x1, int y1, int x2, int y2) {
    if (image.Empty()) return;
    if (x1 == 0 && y1 == 0 && x2 == image.Width() - 1 && y2 == image.Height() - 1) return;
    const PictureSize size = CropSize(image.Width(), image.Height(), x1, y1, x2, y2);
    const long long width = size.width, height = size.height;
    TImageBuffer result = CropPlane(image, x1, y1, static_cast<int>(width), static_cast<int>(height));
    if (const TImageBuffer* alpha = image.AlphaChannel())
        result.SetAlphaChannel(CropPlane(*alpha, x1, y1, static_cast<int>(width), static_cast<int>(height)));
    // image is replaced only after both planes have been built.
    image.Swap(result);
}

void Flip(TImageBuffer& image, TFlipDir direction) {
    if (image.Empty()) return;
    FlipRows(image, direction);
    // The alpha plane gets the same flip, so each alpha value stays under its colour pixel.
    if (image.HasAlphaChannel()) FlipRows(image.GetAlphaChannel(), direction);
}

}  // namespace imageops
