/*
 * Tests the format settings record and its text file. It checks the defaults of a fresh record,
 * exact round trips through SaveFormatFile and LoadFormatFile and through Assign, the first and
 * present layouts, and how truncated, foreign or damaged files are refused with a reason. Every
 * failing load is expected to leave the record at its defaults, never partly read.
 * EveryFieldChanged supplies awkward values for the round trips, and WithLaterFieldsAtDefaults
 * predicts what a first-layout file loads as.
 */
#include "output/io_params.h"

#include <gtest/gtest.h>

#include <sstream>

#include "test_support.h"

namespace {

using output::TIOParams;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Sets fields away from their defaults with awkward contents: doubles with no exact binary form,
// strings holding line breaks, backslashes, '=' and UTF-8 bytes, an empty string and a negative
// colour. The file's escaping and number formatting must carry all of these back unchanged.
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
    // One third also needs every significant digit written; a shorter decimal would load as a
    // different double and the equality check would fail.
    p.TIFF_YPOS = 1.0 / 3.0;
    // A raw line feed or carriage return would split this value across lines of the key=value
    // file, so the writer must escape them and also escape the backslash itself.
    p.TIFF_DOCUMENTNAME = "line one\nline two\r\\end";
    // The '=' signs after the first one belong to the value, so the loader has to split each line
    // at the first '=' only.
    p.TIFF_IMAGEDESCRIPTION = "a=b=c \xc3\xa9t\xc3\xa9";
    // Literal backslash then 'n': it must not come back as the line feed that the escaped form of
    // the document name above uses.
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
    p.WEBP_QUALITY = 65;
    p.WEBP_LOSSLESS = true;
    // 6 and the JPEG XL effort of 1 below are edge values that must still be accepted, since
    // WEBP_METHOD=7 and JXL_EFFORT=0 are refused in the damaged-file test.
    p.WEBP_METHOD = 6;
    p.AVIF_QUALITY = 0;
    p.AVIF_SPEED = 10;
    p.AVIF_CHROMA = output::TAvifChroma::Yuv444;
    p.AVIF_LOSSLESS = true;
    p.HEIC_QUALITY = 100;
    p.HEIC_LOSSLESS = true;
    p.JXL_QUALITY = 42;
    p.JXL_EFFORT = 1;
    p.JXL_LOSSLESS = true;
    return p;
}

// The fields added with WebP, AVIF, HEIC and JPEG XL, as the record's defaults hold them.
TIOParams WithLaterFieldsAtDefaults(TIOParams p) {
    // Copies the twelve WebP, AVIF, HEIC and JPEG XL fields from a fresh record into p, leaving
    // every other field as given.
    const TIOParams defaults;
    p.WEBP_QUALITY = defaults.WEBP_QUALITY;
    p.WEBP_LOSSLESS = defaults.WEBP_LOSSLESS;
    p.WEBP_METHOD = defaults.WEBP_METHOD;
    p.AVIF_QUALITY = defaults.AVIF_QUALITY;
    p.AVIF_SPEED = defaults.AVIF_SPEED;
    p.AVIF_CHROMA = defaults.AVIF_CHROMA;
    p.AVIF_LOSSLESS = defaults.AVIF_LOSSLESS;
    p.HEIC_QUALITY = defaults.HEIC_QUALITY;
    p.HEIC_LOSSLESS = defaults.HEIC_LOSSLESS;
    p.JXL_QUALITY = defaults.JXL_QUALITY;
    p.JXL_EFFORT = defaults.JXL_EFFORT;
    p.JXL_LOSSLESS = defaults.JXL_LOSSLESS;
    return p;
}

// The damaged-file test finds texts such as "WEBP_METHOD=4", "JXL_EFFORT=7" and "DPIX=300" in a
// saved default record, so changing these defaults also breaks those cases: std::string::replace
// throws when find returns npos.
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
    EXPECT_EQ(p.WEBP_QUALITY, 80);
    EXPECT_EQ(p.WEBP_METHOD, 4);
    EXPECT_EQ(p.AVIF_QUALITY, 60);
    EXPECT_EQ(p.AVIF_SPEED, 6);
    EXPECT_EQ(p.AVIF_CHROMA, output::TAvifChroma::Yuv420);
    EXPECT_EQ(p.HEIC_QUALITY, 50);
    EXPECT_EQ(p.JXL_QUALITY, 85);
    EXPECT_EQ(p.JXL_EFFORT, 7);
    EXPECT_FALSE(p.WEBP_LOSSLESS || p.AVIF_LOSSLESS || p.HEIC_LOSSLESS || p.JXL_LOSSLESS);
}

TEST(FormatFile, ReadsBackExactlyWhatWasWritten) {
    TempDir dir;
    const TIOParams written = EveryFieldChanged();
    // Guards against a round trip that would pass trivially because nothing differed from the
    // defaults.
    ASSERT_NE(written, TIOParams{});
    output::SaveFormatFile(dir / "Format.dat", written);
    TIOParams read;
    output::LoadFormatFile(dir / "Format.dat", read);
    EXPECT_EQ(read, written);

    // Assign must copy the same fields that operator== compares.
    TIOParams copy;
    copy.Assign(written);
    EXPECT_EQ(copy, written);
}

// The row filter is stored by name: files that name one of the first three mean what they did,
// and the choice added later reads back as itself.
TEST(FormatFile, PngFiltersAreStoredByName) {
    // Each filter must appear by name on a line of its own, "\nPNG_FILTER=Paeth\n" for instance,
    // and not as a number.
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

// p starts away from the defaults so that the check after the catch shows the open failure itself
// resets the record; the message quotes the path and ends with the system's error text.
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

// A file of the first layout, written before the WebP, AVIF, HEIC and JPEG XL fields existed,
// still loads: its fields as written, the later ones at their defaults. It cannot hold a later
// field, and a file of the present layout must hold them all.
TEST(FormatFile, FilesOfTheFirstLayoutLoadWithTheLaterFieldsAtTheirDefaults) {
    // Makes a first-layout file from a present one: the header becomes "settings 1" and each line
    // whose key starts with WEBP_, AVIF_, HEIC_ or JXL_ is dropped, while all other lines, the END
    // line included, are kept.
    TempDir dir;
    output::SaveFormatFile(dir / "new.dat", EveryFieldChanged());
    std::string old = "Photerra format settings 1\n";
    std::istringstream lines(ReadFile(dir / "new.dat"));
    std::string line;
    // The first line is the header, which this reads and checks rather than copying into old.
    std::getline(lines, line);
    EXPECT_EQ(line, "Photerra format settings 2");
    const auto later = [](const std::string& key) {
        // rfind(prefix, 0) == 0 is a starts-with test: it only looks for the prefix at position 0.
        for (const char* prefix : {"WEBP_", "AVIF_", "HEIC_", "JXL_"})
            if (key.rfind(prefix, 0) == 0) return true;
        return false;
    };
    while (std::getline(lines, line))
        if (!later(line)) old += line + "\n";
    WriteFile(dir / "old.dat", old);
    TIOParams read;
    output::LoadFormatFile(dir / "old.dat", read);
    EXPECT_EQ(read, WithLaterFieldsAtDefaults(EveryFieldChanged()));

    // Two refusals: a first-layout file that carries a later key, inserted just before END, and
    // the first-layout body under a present-layout header. "missing " with its space matches
    // whichever later key is reported first.
    for (const auto& [text, reason] :
         {std::pair{std::string(old).insert(old.find("END"), "WEBP_QUALITY=50\n"),
                    "unknown or repeated key WEBP_QUALITY"},
          std::pair{"Photerra format settings 2" + old.substr(old.find('\n')), "missing "}}) {
        WriteFile(dir / "bad.dat", text);
        try {
            output::LoadFormatFile(dir / "bad.dat", read);
            ADD_FAILURE() << "accepted: " << reason;
        } catch (const output::FormatFileError& error) {
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
        }
    }
}

// A file cut anywhere must be refused whole: never a record with some fields read.
TEST(FormatFile, EveryTruncationIsRefusedWhole) {
    // Tries every prefix from the empty file up to one short by the last two characters; for a
    // 10-byte file that means cuts of length 0 to 8. Each must throw FormatFileError and leave p
    // at the defaults.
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
    // The cases are made by editing a saved default record, so each replaced text must occur in
    // it.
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
    // The PNG signature holds NUL bytes, so the length of 16 is passed; without it the string
    // would end at the first NUL, after 8 bytes.
    const Case cases[] = {
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "is not a format settings file"},
        {"", "is not a format settings file"},
        {replaced("settings 2", "settings 3"), "was written by a newer version of the program"},
        {replaced("WEBP_METHOD=4", "WEBP_METHOD=7"), "bad value for WEBP_METHOD"},
        {replaced("AVIF_CHROMA=Yuv420", "AVIF_CHROMA=Yuv422"), "bad value for AVIF_CHROMA"},
        {replaced("JXL_EFFORT=7", "JXL_EFFORT=0"), "bad value for JXL_EFFORT"},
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
    // Each case presets p away from the defaults, expects FormatFileError with the reason in its
    // message, and then expects the record reset in full.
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

// Saving into a folder that does not exist must throw FileIOError with the exact create message,
// and the temporary folder must stay empty: neither the folder nor a partial file is created.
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
