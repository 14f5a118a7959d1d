#include "output/io_params.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using output::TIOParams;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TIOParams EveryFieldChanged() {
    TIOParams p;
    p.BITSPERSAMPLE = 4;
    p.SAMPLESPERPIXEL = 1;
    p.DPIX = 72;
    p.DPIY = 150;
    p.JPEG_QUALITY = 37;
    p.JPEG_COLORSPACE = output::TJpegColorSpace::YCbCrK;
    p.JPEG_DCTMETHOD = output::TJpegDctMethod::FLOAT;
    p.JPEG_OPTIMALHUFFMAN = true;
    p.JPEG_SMOOTH = 12;
    p.JPEG_PROGRESSIVE = true;
    p.TIFF_COMPRESSION = output::TTiffCompression::Zip;
    p.TIFF_PHOTOMETINTEPRET = output::TTiffPhotometric::CIELAB;
    p.TIFF_XPOS = 0.1;  // not exact in binary: must come back bit for bit
    p.TIFF_YPOS = 1.0 / 3.0;
    p.TIFF_DOCUMENTNAME = "line one\nline two\r\\end";
    p.TIFF_IMAGEDESCRIPTION = "a=b=c \xc3\xa9t\xc3\xa9";
    p.TIFF_PAGENAME = "\\n is not a line feed";
    p.TIFF_PAGENUMBER = 3;
    p.TIFF_PAGECOUNT = 9;
    p.GIF_TRANSPARENT = true;
    p.GIF_TRANSPCOLOR = 0x123456;
    p.GIF_INTERLACED = true;
    p.GIF_BACKGROUND = 0xFFFFFF;
    p.GIF_DELAYTIME = 250;
    p.GIF_XPOS = 7;
    p.GIF_YPOS = 8;
    p.BMP_COMPRESSION = output::TRunLength::RLE;
    p.PCX_COMPRESSION = output::TRunLength::Uncompressed;
    p.PNG_INTERLACED = true;
    p.PNG_BACKGROUND = 0x00FF00;
    p.PNG_FILTER = output::TPngFilter::Paeth;
    p.PNG_COMPRESSION = 9;
    p.TGA_COMPRESSED = false;
    p.TGA_IMAGENAME = "name";
    p.TGA_DESCRIPTOR = "";
    p.TGA_BACKGROUND = -16777201;  // a system colour
    p.J2000_RATE = 0.07;
    p.J2000_COLORSPACE = output::TJ2000ColorSpace::YCbCr;
    p.PDF_PAPERWIDTH = 612;
    p.PDF_PAPERHEIGHT = 792;
    p.PDF_COMPRESSION = output::TPdfCompression::Flate;
    return p;
}

TEST(FormatFile, FreshRecordHoldsTheDefaults) {
    const TIOParams p;
    EXPECT_EQ(p.BITSPERSAMPLE, 8);
    EXPECT_EQ(p.SAMPLESPERPIXEL, 3);
    EXPECT_EQ(p.DPIX, 300);
    EXPECT_EQ(p.JPEG_QUALITY, 80);
    EXPECT_EQ(p.JPEG_COLORSPACE, output::TJpegColorSpace::YCbCr);
    EXPECT_EQ(p.TIFF_PAGENUMBER, -1);
    EXPECT_EQ(p.PCX_COMPRESSION, output::TRunLength::RLE);
    EXPECT_EQ(p.PNG_COMPRESSION, 5);
    EXPECT_TRUE(p.TGA_COMPRESSED);
    EXPECT_EQ(p.J2000_RATE, 1.0);
    EXPECT_EQ(p.PDF_PAPERWIDTH, 595);
    EXPECT_EQ(p.PDF_PAPERHEIGHT, 842);
    EXPECT_EQ(p.PDF_COMPRESSION, output::TPdfCompression::G4Fax);
}

TEST(FormatFile, ReadsBackExactlyWhatWasWritten) {
    TempDir dir;
    const TIOParams written = EveryFieldChanged();
    ASSERT_NE(written, TIOParams{});
    output::SaveFormatFile(dir / "Format.dat", written);
    TIOParams read;
    output::LoadFormatFile(dir / "Format.dat", read);
    EXPECT_EQ(read, written);

    TIOParams copy;
    copy.Assign(written);
    EXPECT_EQ(copy, written);
}

// The row filter is stored by name: files that name one of the first three mean what they did,
// and the choice added later reads back as itself.
TEST(FormatFile, PngFiltersAreStoredByName) {
    TempDir dir;
    for (auto [filter, name] :
         {std::pair{output::TPngFilter::Paeth, "Paeth"}, std::pair{output::TPngFilter::Adaptive, "Adaptive"}}) {
        TIOParams written;
        written.PNG_FILTER = filter;
        output::SaveFormatFile(dir / "Format.dat", written);
        EXPECT_NE(ReadFile(dir / "Format.dat").find(std::string("\nPNG_FILTER=") + name + "\n"), std::string::npos);
        TIOParams read;
        output::LoadFormatFile(dir / "Format.dat", read);
        EXPECT_EQ(read, written) << name;
    }
}

TEST(FormatFile, MissingFileGivesDefaultsAndTheOpenError) {
    TempDir dir;
    TIOParams p = EveryFieldChanged();
    try {
        output::LoadFormatFile(dir / "Format.dat", p);
        FAIL() << "no error";
    } catch (const output::FileIOError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + (dir / "Format.dat").string() + "\". No such file or directory");
    }
    EXPECT_EQ(p, TIOParams{});
}

// A file cut anywhere must be refused whole: never a record with some fields read.
TEST(FormatFile, EveryTruncationIsRefusedWhole) {
    TempDir dir;
    output::SaveFormatFile(dir / "full.dat", EveryFieldChanged());
    const std::string full = ReadFile(dir / "full.dat");
    ASSERT_EQ(full.back(), '\n');
    for (std::size_t length = 0; length + 1 < full.size(); ++length) {
        WriteFile(dir / "cut.dat", full.substr(0, length));
        TIOParams p = EveryFieldChanged();
        EXPECT_THROW(output::LoadFormatFile(dir / "cut.dat", p), output::FormatFileError) << length;
        EXPECT_EQ(p, TIOParams{}) << length;
    }
}

TEST(FormatFile, ForeignOrDamagedFilesAreRefusedWithAReason) {
    TempDir dir;
    output::SaveFormatFile(dir / "good.dat", TIOParams{});
    const std::string good = ReadFile(dir / "good.dat");
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "is not a format settings file"},
        {"", "is not a format settings file"},
        {replaced("settings 1", "settings 2"), "was written by a newer version of the program"},
        {replaced("JPEG_QUALITY=80", "JPEG_QUALITY=101"), "bad value for JPEG_QUALITY"},
        {replaced("JPEG_QUALITY=80", "JPEG_QUALITY=8x"), "bad value for JPEG_QUALITY"},
        {replaced("PNG_FILTER=None", "PNG_FILTER=Up"), "bad value for PNG_FILTER"},
        {replaced("DPIX=300\n", ""), "missing DPIX"},
        {replaced("DPIX=300", "DPIY=300"), "unknown or repeated key DPIY"},
        {replaced("DPIX=300", "COLOR=1"), "unknown or repeated key COLOR"},
        {good + "DPIX=1\n", "text after the end"},
        // Not-a-number would never compare equal again; the positions become 32-bit floats.
        {replaced("J2000_RATE=1", "J2000_RATE=nan"), "bad value for J2000_RATE"},
        {replaced("J2000_RATE=1", "J2000_RATE=-inf"), "bad value for J2000_RATE"},
        {replaced("TIFF_XPOS=0", "TIFF_XPOS=1e300"), "bad value for TIFF_XPOS"},
    };
    for (const Case& c : cases) {
        WriteFile(dir / "bad.dat", c.text);
        TIOParams p = EveryFieldChanged();
        try {
            output::LoadFormatFile(dir / "bad.dat", p);
            ADD_FAILURE() << "accepted: " << c.reason;
        } catch (const output::FormatFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
        EXPECT_EQ(p, TIOParams{}) << c.reason;
    }
}

TEST(FormatFile, SaveIntoAMissingFolderFailsWithTheCreateError) {
    TempDir dir;
    const auto missing = dir / "no such folder" / "Format.dat";
    try {
        output::SaveFormatFile(missing, TIOParams{});
        FAIL() << "no error";
    } catch (const output::FileIOError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + missing.string() + "\". No such file or directory");
    }

    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
