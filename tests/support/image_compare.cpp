/*
 * Compares two pictures value by value for the test assertions: sizes first, then pixel formats,
 * then every colour-plane value read through a per-format byte layout, then the alpha planes. Each
 * value further apart than the tolerance is counted, and the first occurrence of the largest such
 * gap is kept with its place, channel and plane, so a failure message points at one concrete value
 * rather than only a count.
 */
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "test_support.h"

namespace testing_support {
namespace {

using imageops::TImageBuffer;
using imageops::TPixelFormat;

// The bytes of one pixel, named; a bilevel pixel is one bit.
struct Layout {
    int bytes;
    const char* const* names;
};

// pf1g returns 0 bytes, a marker that ImageDifference reads as one bit per pixel; the 24- and
// 32-bit formats name byte 0 blue, 1 green, 2 red and 3 fourth byte, and every other format listed
// falls through to one byte named grey.
Layout LayoutOf(TPixelFormat format) {
    static const char* const kGrey[] = {"grey"};
    static const char* const kIndex[] = {"index"};
    static const char* const kWide[] = {"low byte", "high byte"};
    static const char* const kColour[] = {"blue", "green", "red", "fourth byte"};
    static const char* const kBit[] = {"bit"};
    switch (format) {
        case TPixelFormat::pf1g:
            return {0, kBit};
        case TPixelFormat::pf8p:
            return {1, kIndex};
        case TPixelFormat::pf16g:
            return {2, kWide};
        case TPixelFormat::pf24RGB:
            return {3, kColour};
        case TPixelFormat::pf32RGB:
            return {4, kColour};
        case TPixelFormat::pfNull:
        case TPixelFormat::pf8g:
        case TPixelFormat::pf32f:
        case TPixelFormat::pfCMYK:
        case TPixelFormat::pf48RGB:
        case TPixelFormat::pfCIELab:
            break;
    }
    return {1, kGrey};
}

struct Difference {
    int largest = 0;
    std::int64_t over = 0;  // values further apart than the tolerance
    int x = 0, y = 0;
    const char* channel = nullptr;  // nullptr: the alpha plane
    int actual = 0, expected = 0;
};

void Note(Difference& d, int tolerance, int x, int y, const char* channel, int actual, int expected) {
    const int difference = std::abs(actual - expected);
    if (difference <= tolerance) return;
    ++d.over;
    if (difference <= d.largest) return;
    d = {difference, d.over, x, y, channel, actual, expected};
}

int Alpha(const TImageBuffer& image, int x, int y) {
    return image.HasAlphaChannel() ? image.AlphaChannel()->ScanLine(y)[x] : 255;
}

}  // namespace

std::string ImageDifference(const TImageBuffer& actual, const TImageBuffer& expected, int tolerance) {
    std::ostringstream words;
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height()) {
        words << "size " << actual.Width() << " x " << actual.Height() << ", expected " << expected.Width() << " x "
              << expected.Height();
        return words.str();
    }
    if (actual.PixelFormat() != expected.PixelFormat()) {
        words << "format " << imageops::PixelFormatName(actual.PixelFormat()) << ", expected "
              << imageops::PixelFormatName(expected.PixelFormat());
        return words.str();
    }
    const Layout layout = LayoutOf(actual.PixelFormat());
    Difference d;
    for (int y = 0; y < actual.Height(); ++y) {
        const std::uint8_t* a = actual.ScanLine(y);
        const std::uint8_t* e = expected.ScanLine(y);
        for (int x = 0; x < actual.Width(); ++x) {
            if (layout.bytes == 0) {
                // Bits run from the top of each byte: x 10 reads byte 1, bit 5.
                const int bit = 7 - x % 8;
                Note(d, tolerance, x, y, layout.names[0], a[x / 8] >> bit & 1, e[x / 8] >> bit & 1);
                continue;
            }
            for (int c = 0; c < layout.bytes; ++c)
                Note(d, tolerance, x, y, layout.names[c], a[x * layout.bytes + c], e[x * layout.bytes + c]);
        }
    }
    // Runs when either picture has alpha, so a plane of all 255 matches a missing one; alpha
    // values come after every colour value, so an equal gap in alpha never displaces a colour
    // record.
    if (actual.HasAlphaChannel() || expected.HasAlphaChannel())
        for (int y = 0; y < actual.Height(); ++y)
            for (int x = 0; x < actual.Width(); ++x)
                Note(d, tolerance, x, y, nullptr, Alpha(actual, x, y), Alpha(expected, x, y));
    if (d.over == 0) return {};
    words << d.over << (d.over == 1 ? " value differs" : " values differ") << " by more than " << tolerance
          << "; the largest difference, " << d.largest << ", first at x " << d.x << ", y " << d.y << ", "
          << (d.channel ? d.channel : "alpha") << (d.channel ? " of the colour plane: " : " plane: ") << d.actual
          << ", expected " << d.expected;
    return words.str();
}

}  // namespace testing_support
