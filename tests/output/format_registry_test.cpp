/*
 * Checks the codec registry against fixed expectations: the open dialog's filter texts, the
 * extensions each format writes with the catalogue rows that choose it, the extensions the reader
 * accepts, and lookup by file name. FormatSummaries drives most of the loops, so a format added
 * there is checked for acceptance and lookup with no further edits. The expected strings, by
 * contrast, must be updated by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/codecs/codec_registry.h"

namespace {

using output::codecs::FindFormat;
using output::codecs::FormatSummaries;

// Puts single spaces between words with none at either end; an empty list gives an empty string.
std::string Joined(const std::vector<std::string_view>& words) {
    std::string text;
    for (std::string_view word : words) text += (text.empty() ? "" : " ") + std::string(word);
    return text;
}

// The open dialog shows these texts, in this order.
TEST(FormatRegistry, OpenDialogFiltersAreTheReadableFormats) {
    // The first filter lists every readable extension, in the same order as the per-format filters
    // that follow "All files".
    const std::vector<std::string> expected = {
        "All images (*.tif *.tiff *.fax *.g3n *.g3f *.xif *.gif *.jpg *.jpeg *.jpe *.jif *.pcx *.bmp *.dib *.rle "
        "*.ico *.cur *.png *.wmf *.emf *.tga *.targa *.vda *.icb *.vst *.pix *.pxm *.ppm *.pgm *.pbm *.wbmp *.jp2 "
        "*.j2k *.jpc *.j2c *.dcx *.crw *.cr2 *.nef *.raw *.pef *.raf *.x3f *.bay *.orf *.srf *.mrw *.dcr *.sr2 "
        "*.psd *.dcm *.dic *.dicom *.wdp *.hdp *.avi *.mpeg *.mpg *.wmv *.webp *.avif *.heic *.heif *.hif *.jxl)",
        "All files (*)",
        "TIFF (*.tif *.tiff *.fax *.g3n *.g3f *.xif)",
        "GIF (*.gif)",
        "JPEG (*.jpg *.jpeg *.jpe *.jif)",
        "PCX (*.pcx)",
        "Windows bitmap (*.bmp *.dib *.rle)",
        "Windows icon (*.ico)",
        "Windows cursor (*.cur)",
        "PNG (*.png)",
        "Windows metafiles (*.wmf *.emf)",
        "Targa (*.tga *.targa *.vda *.icb *.vst *.pix)",
        "Portable pixmap family (*.pxm *.ppm *.pgm *.pbm)",
        "Wireless bitmap (*.wbmp)",
        "JPEG 2000 (*.jp2)",
        "JPEG 2000 code stream (*.j2k *.jpc *.j2c)",
        "Multipage PCX (*.dcx)",
        "Camera raw (*.crw *.cr2 *.nef *.raw *.pef *.raf *.x3f *.bay *.orf *.srf *.mrw *.dcr *.sr2)",
        "Photoshop (*.psd)",
        "DICOM (*.dcm *.dic *.dicom)",
        "HD Photo (*.wdp *.hdp)",
        "Video (*.avi *.mpeg *.mpg *.wmv)",
        "WebP (*.webp)",
        "AVIF (*.avif)",
        "HEIF (*.heic *.heif *.hif)",
        "JPEG XL (*.jxl)",
    };
    EXPECT_EQ(output::codecs::OpenDialogFilters(), expected);
}

// What is written, and which rows of the output catalogue write it.
TEST(FormatRegistry, WrittenExtensionsAndTheirCatalogueRows) {
    std::string written;
    for (const auto& format : FormatSummaries()) {
        // Formats that are only read have an empty written list and are left out, which is why
        // DICOM, camera raw and video are absent.
        if (format.written.empty()) continue;
        written += std::string(format.name) + ": " + Joined(format.written) + " [";
        // A format may back several catalogue rows (Windows bitmap: 2 and 9) or none (Windows
        // icon), which prints "[ ]".
        for (int row : format.catalogueRows) written += " " + std::to_string(row);
        written += " ]\n";
    }
    EXPECT_EQ(written,
              "TIFF: tif tiff fax g3n g3f xif [ 7 ]\n"
              "GIF: gif [ 4 ]\n"
              "JPEG: jpg jpeg jpe jif [ 1 ]\n"
              "PCX: pcx [ 8 ]\n"
              "Windows bitmap: bmp dib rle [ 2 9 ]\n"
              "Windows icon: ico [ ]\n"
              "PNG: png [ 3 ]\n"
              "Targa: tga targa vda icb vst pix win [ 10 ]\n"
              "Portable pixmap family: pxm ppm pgm pbm [ 11 12 13 14 ]\n"
              "Wireless bitmap: wbmp [ ]\n"
              "JPEG 2000: jp2 [ 15 ]\n"
              "JPEG 2000 code stream: j2k jpc j2c [ 16 ]\n"
              "Multipage PCX: dcx [ 17 ]\n"
              "Photoshop: psd [ 5 ]\n"
              "HD Photo: wdp hdp [ ]\n"
              "PostScript: ps eps [ ]\n"
              "PDF: pdf [ 6 ]\n"
              "WebP: webp [ 18 ]\n"
              "AVIF: avif [ 19 ]\n"
              "HEIF: heic [ 20 ]\n"
              "JPEG XL: jxl [ 21 ]\n");
}

// Folder scans and drops take every extension read, and only those.
TEST(FormatRegistry, ScansAndDropsTakeWhatIsRead) {
    for (const auto& format : output::codecs::FormatSummaries())
        for (std::string_view extension : format.read)
            EXPECT_TRUE(output::codecs::ReaderTakes("." + std::string(extension))) << extension;
    // Extensions must carry their dot and match in case: "jpg", ".JPG", "." and "" are refused. So
    // are .win, .pdf and .eps, which are written but not read.
    for (const char* other : {".win", ".pdf", ".eps", ".txt", "jpg", ".JPG", ".", ""})
        EXPECT_FALSE(output::codecs::ReaderTakes(other)) << other;
}

// A lookup finds the reader and writer the summaries promise, whatever the case of the name.
TEST(FormatRegistry, LookupByExtension) {
    for (const auto& format : FormatSummaries()) {
        for (std::string_view extension : format.read) {
            const auto* entry = FindFormat("/a/picture." + std::string(extension));
            ASSERT_NE(entry, nullptr) << extension;
            EXPECT_EQ(entry->name, format.name);
            EXPECT_NE(entry->reader, nullptr) << extension;
        }
        for (std::string_view extension : format.written) {
            const auto* entry = FindFormat("picture." + std::string(extension));
            ASSERT_NE(entry, nullptr) << extension;
            EXPECT_NE(entry->writer, nullptr) << extension;
        }
    }
    // Every registry entry must have a reader, a writer or both.
    for (const auto& row : output::codecs::FormatEntries())
        EXPECT_TRUE(row.reader || row.writer) << row.extensions << " is neither read nor written";
    // The .win entry exists, since its reader is dereferenced, but only for writing.
    EXPECT_EQ(FindFormat("x.win")->reader, nullptr) << "Targa is written as .win, not read";
    EXPECT_EQ(FindFormat("x.cur")->writer, nullptr);
    EXPECT_EQ(FindFormat("x.heif")->writer, nullptr) << "HEIF is written as .heic";
    // Lookup ignores case and gives the very same entry for .TiFf and .tiff, unlike ReaderTakes.
    EXPECT_EQ(FindFormat("/a/b.TiFf"), FindFormat("x.tiff"));
    EXPECT_EQ(FindFormat("/a/b.Eps")->writer, FindFormat("x.eps")->writer);
    // PostScript's two extensions map to different writers.
    EXPECT_NE(FindFormat("x.eps")->writer, FindFormat("x.ps")->writer);
    // Only the last path component's extension counts: ".png" in a folder name, a name that is
    // just ".png", a trailing dot and an unknown extension all give nullptr.
    EXPECT_EQ(FindFormat("/a.png/b"), nullptr);
    EXPECT_EQ(FindFormat("/a/.png"), nullptr) << "a hidden file's name is not an extension";
    EXPECT_EQ(FindFormat("x."), nullptr);
    EXPECT_EQ(FindFormat("x.bpg"), nullptr);
}

}  // namespace
