// Every file of PngSuite through the PNG reader: good files give the suite's expected RGBA,
// broken ones ("x" files) are refused with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "corpus_tally.h"
#include "output/codecs/png.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using output::codecs::Bytes;
using output::codecs::DecodeError;
using output::codecs::ReadPng;

std::vector<int> Numbers(const std::string& text) {
    std::vector<int> numbers;
    for (std::size_t i = 0; i < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        int value = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            value = value * 10 + (text[i++] - '0');
        numbers.push_back(value);
    }
    return numbers;
}

Bytes Load(const fs::path& path) {
    const std::string text = testing_support::ReadFile(path);
    return Bytes(text.begin(), text.end());
}

// RGBA of pixel i, read back through the same channel meaning as the suite's files.
std::array<int, 4> Rgba(const imageops::TImageBuffer& image, int x, int y) {
    const int alpha = image.HasAlphaChannel() ? image.AlphaChannel()->ScanLine(y)[x] : 255;
    if (image.PixelFormat() == imageops::TPixelFormat::pf1g) {
        const int v = ((image.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
        return {v, v, v, alpha};
    }
    const imageops::TRGB c = image.RgbLine(y)[x];
    return {c.r, c.g, c.b, alpha};
}

TEST(PngSuite, EveryFileBehaves) {
    const fs::path folder = testing_support::CorpusFolder() / "pngsuite";
    ASSERT_TRUE(fs::is_directory(folder / "png")) << "no PngSuite at " << folder;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder / "png"))
        if (entry.path().extension() == ".png") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    codec_test::CorpusTally tally{"pngsuite"};
    using Outcome = codec_test::CorpusTally::Outcome;
    for (const fs::path& path : files) {
        const std::string stem = path.stem().string();
        const Bytes file = Load(path);
        output::codecs::DecodedImage decoded;
        const Outcome outcome = tally.Try(stem, [&] { decoded = ReadPng(file); });
        if (stem[0] == 'x') {
            // A bad IDAT checksum may be accepted, as reference decoders do.
            if (outcome == Outcome::Decoded) {
                EXPECT_EQ(stem, "xcsn0g01") << "accepted a broken file";
                tally.Decoded(stem, false);
            }
            continue;
        }
        if (outcome != Outcome::Decoded) {
            ADD_FAILURE() << stem << " was not decoded";
            continue;
        }
        // 16-bit files are compared with the suite's 16-bit values rounded to 8 bits (its own
        // 8-bit rendering rounds its own way); a difference of one counts as decoded, not identical.
        const bool sixteen = stem.substr(stem.size() - 2) == "16";
        const fs::path json = folder / "json" / (stem + ".json");
        ASSERT_TRUE(fs::exists(json)) << json;
        std::vector<int> want = Numbers(testing_support::ReadFile(json));
        if (sixteen)
            for (int& v : want) v = (v + 128) / 257;
        const auto& image = decoded.image;
        ASSERT_EQ(want.size(), static_cast<std::size_t>(image.Width()) * image.Height() * 4) << stem;
        int worst = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                const auto got = Rgba(image, x, y);
                for (int c = 0; c < 4; ++c)
                    worst = std::max(
                        worst, std::abs(got[c] - want[(static_cast<std::size_t>(y) * image.Width() + x) * 4 + c]));
            }
        EXPECT_LE(worst, sixteen ? 1 : 0) << stem;
        tally.Decoded(stem, worst == 0);
    }
    tally.Report();
    EXPECT_EQ(tally.crashes, 0);
    EXPECT_GE(tally.identical, 150);
    EXPECT_GE(tally.refused, 13);
}

}  // namespace
