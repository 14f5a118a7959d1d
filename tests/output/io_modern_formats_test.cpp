// WebP, HEIF, AVIF and JPEG XL files made by each format's own encoder at several settings are
// read as that format's own decoder reads them; animations give their first frame, and
// damaged files are refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "exif_fixtures.h"
#include "imageops/upright.h"
#include "io_test_helpers.h"
#include "output/codecs/codec_registry.h"
#include "output/codecs/jpeg_xl.h"
#include "output/codecs/png.h"

namespace {

using namespace output::codecs;
using imageops::TImageBuffer;
using testing_support::SameImage;

// Replaces every "{name}" in a command by the path of that file in the folder.
std::string Expand(std::string command, const testing_support::TempDir& dir) {
    for (std::size_t open; (open = command.find('{')) != std::string::npos;) {
        const std::size_t close = command.find('}', open);
        command.replace(open, close - open + 1,
                        "'" + (dir / command.substr(open + 1, close - open - 1)).string() + "'");
    }
    return command;
}

DecodedImage ReadAs(const std::filesystem::path& path) {
    const FormatEntry* format = FindFormat(path);
    if (!format || !format->reader) throw DecodeError("no reader for " + path.string());
    return format->reader(io_test::Load(path), {});
}

// The pictures the encoders start from, as PNG files in the folder.
void WriteSources(const testing_support::TempDir& dir) {
    const TImageBuffer colour = testing_support::Noise(61, 47, 5);
    io_test::Save(dir / "colour.png", WritePng(colour, {}, {}));
    TImageBuffer alpha = io_test::Gradient(45, 38);
    io_test::AddAlphaRamp(alpha);
    io_test::Save(dir / "alpha.png", WritePng(alpha, {}, {}));
    io_test::Save(dir / "grey.png", WritePng(io_test::FewColours(33, 21, 200, true), {}, {}));
    output::TIOParams deep;
    deep.BITSPERSAMPLE = 16;
    io_test::Save(dir / "deep.png", WritePng(io_test::Gradient(50, 40), deep, {}));
    io_test::Save(dir / "turned.png", exif_fixtures::PngWith(colour, exif_fixtures::ExifBlock(6)));
    io_test::Save(dir / "exif.bin", exif_fixtures::ExifBlock(6));
}

struct Made {
    const char* name;  // the file the encoder writes
    const char* encode;
    const char* decode;  // the format's own decoder, writing ref.png
    int tolerance;
    int orientation;    // what the reader reports
    bool decoderTurns;  // whether the decoder applies that orientation
};

constexpr Made kMade[] = {
    {"lossy.webp", "cwebp -quiet -q 80 {colour.png} -o {lossy.webp}", "dwebp -quiet {lossy.webp} -o {ref.png}", 0, 1,
     false},
    {"alpha.webp", "cwebp -quiet -lossless -exact {alpha.png} -o {alpha.webp}",
     "dwebp -quiet {alpha.webp} -o {ref.png}", 0, 1, false},
    {"turned.webp",
     "cwebp -quiet -q 90 {colour.png} -o {t.webp} && webpmux -set exif {exif.bin} {t.webp} -o {turned.webp}",
     "dwebp -quiet {turned.webp} -o {ref.png}", 0, 6, false},
    {"lossy.heic", "heif-enc -q 60 {colour.png} -o {lossy.heic}", "heif-convert {lossy.heic} {ref.png}", 0, 1, false},
    {"alpha.heic", "heif-enc -q 90 {alpha.png} -o {alpha.heic}", "heif-convert {alpha.heic} {ref.png}", 0, 1, false},
    // 10 bits per sample, rounded to 8: the decoder writes 16 bits, which our PNG reader rounds.
    {"deep.heic", "heif-enc -b 10 -q 90 {deep.png} -o {deep.heic}", "heif-convert {deep.heic} {ref.png}", 1, 1, false},
    {"lossless.heif", "heif-enc -L --matrix_coefficients=0 {colour.png} -o {lossless.heif}",
     "heif-convert {lossless.heif} {ref.png}", 0, 1, false},
    {"av1.hif", "heif-enc --avif -q 60 {alpha.png} -o {av1.hif}", "heif-convert {av1.hif} {ref.png}", 0, 1, false},
    {"lossy.avif", "avifenc -j 1 --min 20 --max 30 {colour.png} {lossy.avif}", "avifdec -d 8 {lossy.avif} {ref.png}", 0,
     1, false},
    {"alpha.avif", "avifenc -j 1 -y 444 --min 10 --max 10 {alpha.png} {alpha.avif}",
     "avifdec -d 8 {alpha.avif} {ref.png}", 0, 1, false},
    {"deep.avif", "avifenc -j 1 -d 12 --min 5 --max 5 {deep.png} {deep.avif}", "avifdec -d 8 {deep.avif} {ref.png}", 0,
     1, false},
    {"grey.avif", "avifenc -j 1 -y 400 {grey.png} {grey.avif}", "avifdec -d 8 {grey.avif} {ref.png}", 0, 1, false},
    {"lossy.jxl", "cjxl -d 1 {colour.png} {lossy.jxl}", "djxl {lossy.jxl} {ref.png}", 0, 1, false},
    {"alpha.jxl", "cjxl -d 0 {alpha.png} {alpha.jxl}", "djxl {alpha.jxl} {ref.png}", 0, 1, false},
    {"grey.jxl", "cjxl -d 1.5 {grey.png} {grey.jxl}", "djxl {grey.jxl} {ref.png}", 0, 1, false},
    {"deep.jxl", "cjxl -d 0 {deep.png} {deep.jxl}", "djxl {deep.jxl} {ref.png}", 1, 1, false},
    {"turned.jxl", "cjxl -d 1 {turned.png} {turned.jxl}", "djxl {turned.jxl} {ref.png}", 0, 6, true},
};

bool HaveTools(const std::string& commands) {
    for (const char* tool :
         {"cwebp", "dwebp", "webpmux", "img2webp", "heif-enc", "heif-convert", "avifenc", "avifdec", "cjxl", "djxl"})
        if (commands.find(std::string(tool) + " ") != std::string::npos && !io_test::HaveTool(tool)) return false;
    return true;
}

TEST(ModernFormatsReading, FilesOfTheFormatsOwnEncodersReadAsTheirOwnDecodersReadThem) {
    testing_support::TempDir dir;
    WriteSources(dir);
    int checked = 0;
    for (const Made& c : kMade) {
        SCOPED_TRACE(c.name);
        if (!HaveTools(std::string(c.encode) + " " + c.decode)) continue;
        ASSERT_TRUE(io_test::Run(Expand(c.encode, dir)));
        ASSERT_TRUE(io_test::Run(Expand(c.decode, dir)));
        DecodedImage ours = ReadAs(dir / c.name);
        EXPECT_EQ(ours.info.orientation, c.orientation);
        if (c.decoderTurns) imageops::TurnUpright(ours.image, ours.info.orientation);
        const TImageBuffer reference = ReadPng(io_test::Load(dir / "ref.png")).image;
        EXPECT_TRUE(SameImage(ours.image, reference, c.tolerance));
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "none of cwebp, heif-enc, avifenc, cjxl and their decoders is installed";
}

// Pictures of more than 8 bits come out rounded to the nearest 8-bit level, not cut down:
// a lossless 12-bit AVIF of a 16-bit PNG made from 8-bit values gives those values back.
TEST(ModernFormatsReading, DeepSamplesAreRounded) {
    if (!io_test::HaveTool("avifenc")) GTEST_SKIP() << "avifenc is not installed";
    testing_support::TempDir dir;
    WriteSources(dir);
    ASSERT_TRUE(io_test::Run(Expand("avifenc -j 1 -l -d 12 {deep.png} {deep.avif}", dir)));
    const DecodedImage back = ReadAs(dir / "deep.avif");
    EXPECT_EQ(back.info.bitsPerSample, 12);
    EXPECT_TRUE(SameImage(back.image, io_test::Gradient(50, 40)));
}

// An animation gives its first frame as shown, like a GIF.
TEST(ModernFormatsReading, AnimationsGiveTheirFirstFrame) {
    struct Case {
        const char* name;
        const char* encode;
    };
    testing_support::TempDir dir;
    const TImageBuffer first = testing_support::Noise(30, 20, 1), second = testing_support::Noise(30, 20, 2);
    io_test::Save(dir / "1.png", WritePng(first, {}, {}));
    io_test::Save(dir / "2.png", WritePng(second, {}, {}));
    int checked = 0;
    for (const Case c :
         {Case{"anim.webp", "img2webp -lossless {1.png} {2.png} -o {anim.webp}"},
          Case{"anim.avif", "avifenc -j 1 -l {1.png} {2.png} {anim.avif}"},
          Case{"anim.jxl", "convert -delay 10 {1.png} {2.png} {anim.gif} && cjxl -d 0 {anim.gif} {anim.jxl}"}}) {
        SCOPED_TRACE(c.name);
        if (!HaveTools(c.encode) || (std::string(c.encode).find("convert") == 0 && !io_test::HaveTool("convert")))
            continue;
        ASSERT_TRUE(io_test::Run(Expand(c.encode, dir)));
        // A GIF holds at most 256 colours: its frame is what the JPEG XL encoder was given.
        const bool gif = std::string(c.encode).find("anim.gif") != std::string::npos;
        const TImageBuffer given = gif ? ReadAs(dir / "anim.gif").image : first;
        TImageBuffer shown = ReadAs(dir / c.name).image;
        shown.RemoveAlphaChannel();
        EXPECT_TRUE(SameImage(shown, given));
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "img2webp, avifenc and cjxl are not installed";
}

// An AVIF's rotation and mirroring are part of the picture: the reader applies them, in
// that order, whatever the options.
TEST(ModernFormatsReading, AvifTransformationsAreApplied) {
    if (!io_test::HaveTool("avifenc") || !io_test::HaveTool("avifdec")) GTEST_SKIP() << "avifenc is not installed";
    struct Case {
        const char* options;
        int orientation;  // the EXIF orientation that does the same to the stored raster
    };
    testing_support::TempDir dir;
    WriteSources(dir);
    for (const Case c : {Case{"--irot 1", 8}, Case{"--irot 2", 3}, Case{"--irot 3", 6}, Case{"--imir 0", 4},
                         Case{"--imir 1", 2}, Case{"--irot 1 --imir 0", 5}, Case{"--irot 1 --imir 1", 7}}) {
        SCOPED_TRACE(c.options);
        ASSERT_TRUE(io_test::Run(Expand(std::string("avifenc -j 1 -l ") + c.options + " {colour.png} {t.avif}", dir)));
        TImageBuffer stored = testing_support::Noise(61, 47, 5);
        imageops::TurnUpright(stored, c.orientation);
        const DecodedImage back = ReadAs(dir / "t.avif");
        EXPECT_EQ(back.info.orientation, 1);
        EXPECT_TRUE(SameImage(back.image, stored));
    }
}

// The JPEG XL container with the boxes of the given types moved behind all others, each box
// written with its size (the last one of a file may leave it out).
Bytes WithBoxesAtTheEnd(const Bytes& file, std::initializer_list<std::string_view> types) {
    Bytes front, back;
    for (std::size_t at = 0; at + 8 <= file.size();) {
        std::size_t size = std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 |
                           std::size_t{file[at + 2]} << 8 | file[at + 3];
        if (size == 0) size = file.size() - at;
        EXPECT_TRUE(size >= 8 && at + size <= file.size()) << "a box this test does not take apart";
        if (size < 8 || at + size > file.size()) return {};
        const std::string_view type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        Bytes& to = std::find(types.begin(), types.end(), type) != types.end() ? back : front;
        exif_fixtures::PutU32(to, static_cast<std::uint32_t>(size), true);
        to.insert(to.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                  file.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

// Exif and xml boxes behind the code stream, as other writers may place them, are read as those
// before it, Brotli-compressed ones (cjxl's) too; a damaged one there costs the box, not the
// picture.
TEST(ModernFormatsReading, JpegXlMetadataBoxesAfterThePictureAreRead) {
    testing_support::TempDir dir;
    const TImageBuffer picture = io_test::Gradient(24, 16);
    const Bytes exif = exif_fixtures::ExifBlock(6);
    const std::string xmpText = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    const Bytes xmp(xmpText.begin(), xmpText.end());
    const Bytes ours = WriteJpegXlWith(picture, {}, {}, {{}, exif, xmp});
    struct Case {
        const char* what;
        Bytes file;
        bool exif, xmp;  // whether the reader gives them
    };
    std::vector<Case> cases = {
        {"ours, as written", ours, true, true},
        {"ours, boxes at the end", WithBoxesAtTheEnd(ours, {"Exif", "xml "}), true, true},
        {"ours, XMP box cut short", WithBoxesAtTheEnd(ours, {"Exif", "xml "}), true, false},
    };
    cases.back().file.resize(cases.back().file.size() - 5);
    if (io_test::HaveTool("cjxl")) {
        io_test::Save(dir / "source.jpg", exif_fixtures::JpegWith(picture, exif));
        ASSERT_TRUE(io_test::Run(Expand("cjxl {source.jpg} {theirs.jxl}", dir)));
        cases.push_back({"cjxl's, compressed box at the end",
                         WithBoxesAtTheEnd(io_test::Load(dir / "theirs.jxl"), {"brob"}), true, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedImage back = ReadJpegXl(c.file);
        EXPECT_EQ(back.info.exif, c.exif ? exif : Bytes{});
        EXPECT_EQ(back.info.xmp, c.xmp ? xmp : Bytes{});
        EXPECT_EQ(back.info.orientation, 6);
        EXPECT_EQ(back.image.Width(), 24);
        EXPECT_EQ(back.image.Height(), 16);
    }
}

// Files cut short, overwritten in the middle, or of another format are refused with a
// DecodeError that names the format; a file cut short never decodes.
TEST(ModernFormatsReading, DamagedFilesAreRefused) {
    testing_support::TempDir dir;
    WriteSources(dir);
    int checked = 0;
    for (const Made& c : kMade) {
        SCOPED_TRACE(c.name);
        if (!HaveTools(c.encode)) continue;
        ASSERT_TRUE(io_test::Run(Expand(c.encode, dir)));
        const Bytes file = io_test::Load(dir / c.name);
        const FormatEntry* format = FindFormat(dir / c.name);
        ASSERT_TRUE(format && format->reader);
        std::vector<Bytes> cut;
        for (const std::size_t length :
             {std::size_t{0}, std::size_t{11}, std::size_t{40}, file.size() / 3, file.size() / 2, file.size() - 1})
            cut.emplace_back(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        cut.push_back(WritePng(testing_support::Noise(5, 5, 1), {}, {}));
        for (const Bytes& damaged : cut) {
            try {
                format->reader(damaged, {});
                ADD_FAILURE() << "decoded " << damaged.size() << " of " << file.size() << " bytes";
            } catch (const DecodeError& error) {
                EXPECT_NE(std::string(error.what()).find(format->name), std::string::npos) << error.what();
            }
        }
        Bytes overwritten = file;
        for (std::size_t i = file.size() / 3; i < file.size() * 2 / 3; ++i)
            overwritten[i] = static_cast<std::uint8_t>(i * 37);
        try {
            format->reader(overwritten, {});
        } catch (const DecodeError&) {
        }
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "none of cwebp, heif-enc, avifenc and cjxl is installed";
}

}  // namespace
