/*
 * Checks the Qt-backed text rasteriser by drawing real text in DejaVu Sans at 16 pixels and
 * measuring where ink lands in the returned mask. The fixture builds every TextRequest with the
 * same family, size and ink, so each test varies only the text, box size and alignment. InkOf
 * reduces a mask to the bounding box of its non-zero pixels, and SamePixels compares two planes
 * pixel for pixel. Geometry is asserted with a few pixels of tolerance because glyph shapes come
 * from the installed font. A GUI application is made once for the suite before any text is drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "filters/qt_text_raster.h"
#include "watermark_test_support.h"

using namespace filters;
using imageops::TImageBuffer;
using imageops::TRGB;

namespace {

// Inclusive bounding box of drawn pixels. left doubles as the emptiness flag, because any drawn
// pixel has a column of at least zero.
struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1;  // inclusive; -1 when nothing is drawn
    bool Empty() const { return left < 0; }
};

// Scans rows top to bottom and, within each row, the columns from fromColumn up to but not
// including toColumn; a negative toColumn means the full width. Only the blue component is read,
// which is enough for a grey mask. Example: hits at (5,2) and (3,4) give left 3, right 5, top 2,
// bottom 4.
Ink InkOf(const TImageBuffer& mask, int fromColumn = 0, int toColumn = -1) {
    Ink ink;
    if (toColumn < 0) toColumn = mask.Width();
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = fromColumn; x < toColumn; ++x)
            if (mask.RgbLine(y)[x].b != 0) {
                // The first hit seeds all four edges, so the min and max below start from a real
                // pixel rather than from -1.
                if (ink.Empty()) ink = {x, x, y, y};
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                // Rows are visited in ascending order, so the latest hit is always the lowest one.
                ink.bottom = y;
            }
    return ink;
}

// Sizes are checked first because the row comparison reads a.Width() pixels from b.
bool SamePixels(const TImageBuffer& a, const TImageBuffer& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        if (!std::equal(a.RgbLine(y), a.RgbLine(y) + a.Width(), b.RgbLine(y))) return false;
    return true;
}

class TextRasterTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so every Draw has a GUI application; it throws if a
    // non-GUI application already exists.
    static void SetUpTestSuite() { watermark_testing::EnsureGuiApplication(); }

    // The default 300 by 200 box holds several lines. Where the mask is full, the colour plane is
    // expected to hold exactly the ink passed here.
    TextPlanes Draw(const std::string& text, int width = 300, int height = 200, TextAlign align = TextAlign::Left) {
        TextRequest request;
        request.text = text;
        request.family = kFace;
        request.pixelSize = 16;
        request.width = width;
        request.height = height;
        request.align = align;
        return m_raster.Draw(request, TRGB{0, 0, 200});
    }

    // The tests rely on this face being installed; the Families test checks that it is listed.
    static constexpr const char* kFace = "DejaVu Sans";
    QtTextRaster m_raster;
};

}  // namespace

// The order is checked with a case-insensitive QString comparison, so a lower-case name may sit
// between capitalised ones.
TEST_F(TextRasterTest, FamiliesAreSortedWithoutRegardToCase) {
    const std::vector<std::string> names = m_raster.Families();
    ASSERT_FALSE(names.empty());
    EXPECT_NE(std::find(names.begin(), names.end(), kFace), names.end());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    }));
}

TEST_F(TextRasterTest, PlanesAreInkOverWhiteAndWhiteOverBlack) {
    const TextPlanes planes = Draw("Hello");
    ASSERT_EQ(planes.colour.Width(), 300);
    EXPECT_EQ(planes.colour.Height(), planes.mask.Height());
    EXPECT_LT(planes.mask.Height(), 40);  // one line: the rows below are left off
    const Ink ink = InkOf(planes.mask);
    ASSERT_FALSE(ink.Empty());
    // Left-aligned text must start within a couple of pixels of the box's left edge.
    EXPECT_LT(ink.left, 3);
    // 16-pixel DejaVu Sans: a capital is about 12 pixels high.
    EXPECT_NEAR(ink.bottom - ink.top + 1, 12, 2);
    bool sawFull = false;
    // The mask must be grey everywhere. Where it is empty the colour must be white, and where it
    // is full the colour must be the ink. Partly covered edge pixels are not checked.
    for (int y = 0; y < planes.mask.Height(); ++y)
        for (int x = 0; x < planes.mask.Width(); ++x) {
            const TRGB m = planes.mask.RgbLine(y)[x], c = planes.colour.RgbLine(y)[x];
            ASSERT_TRUE(m.r == m.g && m.g == m.b) << x << ',' << y;
            if (m.b == 0) {
                ASSERT_EQ(c, (TRGB{255, 255, 255})) << x << ',' << y;
            }
            if (m.b == 255) {
                ASSERT_EQ(c, (TRGB{0, 0, 200})) << x << ',' << y;
                sawFull = true;
            }
        }
    // Needs at least one fully covered pixel; otherwise the ink check in the loop above would
    // never run.
    EXPECT_TRUE(sawFull);
}

TEST_F(TextRasterTest, LinesBreakAtEveryLineEndAndWrapWithinTheWidth) {
    // Bottom of a single line with a descender. Each two-line text must reach more than 10 pixels
    // past it but stay under two line heights plus slack, so CRLF counts as one break, not two.
    const int one = InkOf(Draw("Hg").mask).bottom;
    for (const char* text : {"Hg\nHg", "Hg\r\nHg", "Hg\rHg"}) {
        const Ink ink = InkOf(Draw(text).mask);
        EXPECT_GT(ink.bottom, one + 10) << text;
        EXPECT_LT(ink.bottom, 2 * one + 10) << text;
    }
    // A line wider than the box breaks between words, and every line stays inside the width.
    const TextPlanes wrapped = Draw("wide words keep wrapping here", 90);
    const Ink ink = InkOf(wrapped.mask);
    // Reaching past three times one line's bottom shows that the words took several lines.
    EXPECT_GT(ink.bottom, 3 * one);
    // Column 89 is the last one inside a 90-pixel box.
    EXPECT_LE(ink.right, 89);
    // A word longer than the box breaks inside itself.
    EXPECT_GT(InkOf(Draw("MMMMMMMMMMMM", 40).mask).bottom, one + 10);
}

TEST_F(TextRasterTest, AlignmentPlacesEachLineWithinTheWidth) {
    const Ink left = InkOf(Draw("Hi", 300, 200, TextAlign::Left).mask);
    const Ink centre = InkOf(Draw("Hi", 300, 200, TextAlign::Centre).mask);
    const Ink right = InkOf(Draw("Hi", 300, 200, TextAlign::Right).mask);
    // Ink width of "Hi". It turns the centred text's left edge into its midpoint, which should sit
    // near 150, half of 300.
    const int width = left.right - left.left;
    EXPECT_LT(left.left, 3);
    EXPECT_NEAR(centre.left + width / 2, 150, 3);
    EXPECT_GT(right.right, 295);
    // Centred lines of different lengths line up on their middles.
    const TextPlanes two = Draw("Hi\nHiHiHiHi", 300, 200, TextAlign::Centre);
    // A row just below one line's ink separates the two lines. Blanking the rows on either side of
    // it leaves each line's ink alone.
    const int split = InkOf(Draw("Hi").mask).bottom + 2;
    TImageBuffer top = two.mask, bottom = two.mask;
    for (int y = split; y < top.Height(); ++y) std::fill(top.RgbLine(y), top.RgbLine(y) + top.Width(), TRGB{});
    for (int y = 0; y < split; ++y) std::fill(bottom.RgbLine(y), bottom.RgbLine(y) + bottom.Width(), TRGB{});
    const Ink a = InkOf(top), b = InkOf(bottom);
    // Equal left-plus-right sums mean equal midpoints. The shorter top line must also start well
    // to the right of the longer one.
    EXPECT_NEAR(a.left + a.right, b.left + b.right, 3);
    EXPECT_GT(a.left, b.left + 20);
}

TEST_F(TextRasterTest, ALineCutByTheBottomIsNotDrawn) {
    // Bottom of the second line's ink. A box 4 pixels shorter cuts that line, and the remaining
    // ink must stay in the upper half, where only the first line lies.
    const int lineBottom = InkOf(Draw("Hg\nHg").mask).bottom;
    const TextPlanes cut = Draw("Hg\nHg", 300, lineBottom - 4);
    EXPECT_LT(InkOf(cut.mask).bottom, lineBottom / 2 + 2);
    // Not even one line fits: nothing is drawn.
    EXPECT_TRUE(InkOf(Draw("Hg", 300, 5).mask).Empty());
}

TEST_F(TextRasterTest, AmpersandsUnderlineTheNextCharacter) {
    // "&&" draws one ampersand; a final "&" draws nothing; "&x" draws x underlined.
    EXPECT_TRUE(SamePixels(Draw("ab&").mask, Draw("ab").mask));
    // "&&" must leave a visible glyph that pushes the ink more than 5 pixels to the right.
    EXPECT_GT(InkOf(Draw("a&&b").mask).right, InkOf(Draw("ab").mask).right + 5);
    const TImageBuffer marked = Draw("a&bc").mask, plain = Draw("abc").mask;
    EXPECT_FALSE(SamePixels(marked, plain));
    // The columns where b and c begin are found from the right edges of shorter prefixes drawn
    // alone.
    const int bStart = InkOf(Draw("a").mask).right + 1;
    const int cStart = InkOf(Draw("ab").mask).right + 1;
    // The underline lies below the baseline, under b only.
    for (int y = 0; y < marked.Height(); ++y)
        for (int x = 0; x < marked.Width(); ++x) {
            // Only pixels changed by the underline are checked. They must lie within b's columns,
            // with a couple of pixels of slack, and below the bottom of "a".
            if (marked.RgbLine(y)[x] == plain.RgbLine(y)[x]) continue;
            EXPECT_GE(x, bStart - 2) << x << ',' << y;
            EXPECT_LE(x, cStart + 1) << x << ',' << y;
            EXPECT_GT(y, InkOf(Draw("a").mask).bottom - 1) << x << ',' << y;
        }
}

TEST_F(TextRasterTest, BlankTextDrawsNothing) {
    EXPECT_TRUE(InkOf(Draw(" ").mask).Empty());
    // Even a 1 by 1 box returns planes of exactly the requested size.
    const TextPlanes tiny = Draw("x", 1, 1);
    EXPECT_EQ(tiny.mask.Width(), 1);
    EXPECT_EQ(tiny.mask.Height(), 1);
}
