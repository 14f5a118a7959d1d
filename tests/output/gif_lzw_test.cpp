// GIF image data as encoders other than ours write it: a code table that fills up and is never
// cleared, and minimum code sizes above 8.

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "io_test_helpers.h"
#include "output/codecs/gif.h"

namespace {

using namespace output::codecs;
using imageops::TImageBuffer;
using imageops::TRGB;
using testing_support::SameImage;

struct Lzw {
    Bytes data;   // the codes, without the sub-block lengths
    bool filled;  // the table reached 4096 entries
};

// Codes `indices` without ever sending a clear code, not even the usual one at the start: once
// its 4096 entries are taken, the table stays as it is and codes stay 12 bits wide.
Lzw EncodeWithoutClear(const std::vector<std::uint8_t>& indices, int minCodeSize) {
    const int clear = 1 << minCodeSize;
    int next = clear + 2, size = minCodeSize + 1;
    std::map<std::pair<int, int>, int> table;
    Bytes out;
    std::uint32_t pending = 0;
    int pendingBits = 0;
    const auto put = [&](int code) {
        pending |= static_cast<std::uint32_t>(code) << pendingBits;
        for (pendingBits += size; pendingBits >= 8; pendingBits -= 8, pending >>= 8)
            out.push_back(static_cast<std::uint8_t>(pending));
    };
    int prefix = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const auto found = table.find({prefix, indices[i]});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        put(prefix);
        // A decoder adds its entry one code later than the encoder, hence "beyond" the width.
        if (next < 4096) {
            table[{prefix, indices[i]}] = next++;
            if (next > (1 << size) && size < 12) ++size;
        }
        prefix = indices[i];
    }
    put(prefix);
    if (next == (1 << size) && size < 12) ++size;  // the decoder has caught up by the end code
    put(clear + 1);
    if (pendingBits > 0) out.push_back(static_cast<std::uint8_t>(pending));
    return {out, next == 4096};
}

TRGB PaletteColour(int i) {
    return TRGB{static_cast<std::uint8_t>(i * 5), static_cast<std::uint8_t>(255 - i * 11),
                static_cast<std::uint8_t>(i * 37)};
}

// A GIF with a global table of 2^colourBits colours and one image of the given LZW data.
Bytes GifFile(int width, int height, int colourBits, int minCodeSize, const Bytes& lzw) {
    Bytes file{'G', 'I', 'F', '8', '9', 'a'};
    const auto word = [&](int v) {
        file.insert(file.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    };
    word(width);
    word(height);
    file.insert(file.end(), {static_cast<std::uint8_t>(0x80 | (colourBits - 1)), 0, 0});
    for (int i = 0; i < (1 << colourBits); ++i) {
        const TRGB c = PaletteColour(i);
        file.insert(file.end(), {c.r, c.g, c.b});
    }
    file.push_back(0x2C);
    word(0);
    word(0);
    word(width);
    word(height);
    file.insert(file.end(), {0, static_cast<std::uint8_t>(minCodeSize)});
    for (std::size_t at = 0; at < lzw.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, lzw.size() - at);
        file.push_back(static_cast<std::uint8_t>(n));
        file.insert(file.end(), lzw.begin() + static_cast<std::ptrdiff_t>(at),
                    lzw.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    file.insert(file.end(), {0, 0x3B});
    return file;
}

struct Picture {
    std::vector<std::uint8_t> indices;
    TImageBuffer image;
};

// Runs of random length and colour, so that the table fills with strings of many lengths.
Picture RandomRuns(int width, int height, int colourBits, unsigned seed) {
    Picture p{std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height),
              TImageBuffer(width, height, imageops::TPixelFormat::pf24RGB)};
    for (std::size_t i = 0; i < p.indices.size();) {
        seed = seed * 1103515245u + 12345u;
        const auto value = static_cast<std::uint8_t>((seed >> 16) % (1u << colourBits));
        for (std::size_t run = 1 + (seed >> 8) % 4; run > 0 && i < p.indices.size(); --run) p.indices[i++] = value;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.image.RgbLine(y)[x] = PaletteColour(p.indices[static_cast<std::size_t>(y) * width + x]);
    return p;
}

// Minimum code size 11 with 16 colours is the shape of the well-known max-codes.gif; giflib
// decodes only sizes up to 8, which the reader's own LZW decoder takes over from.
TEST(GifLzw, AFullTableWithoutClearCodesAndWideCodesDecode) {
    struct Case {
        int colourBits, minCodeSize;
    };
    for (const Case c : {Case{2, 2}, Case{8, 8}, Case{4, 11}, Case{3, 9}}) {
        const Picture picture = RandomRuns(200, 150, c.colourBits, 7);
        const Lzw lzw = EncodeWithoutClear(picture.indices, c.minCodeSize);
        ASSERT_TRUE(lzw.filled) << c.minCodeSize;
        const DecodedImage back = ReadGif(GifFile(200, 150, c.colourBits, c.minCodeSize, lzw.data));
        EXPECT_TRUE(SameImage(back.image, picture.image)) << c.minCodeSize;
    }
}

TEST(GifLzw, WideCodeDataThatIsCutOrWrongIsRefused) {
    const Picture picture = RandomRuns(60, 40, 4, 3);
    const Bytes lzw = EncodeWithoutClear(picture.indices, 11).data;
    const Bytes whole = GifFile(60, 40, 4, 11, lzw);
    Bytes big = lzw;  // the first 12-bit code made 0x7FF: a colour index of 2047
    big[0] = 0xFF;
    big[1] = static_cast<std::uint8_t>((big[1] & 0xF0) | 0x07);
    struct Case {
        const char* what;
        Bytes file;
        const char* reason;
    };
    const Case cases[] = {
        {"data blocks end early", GifFile(60, 40, 4, 11, Bytes(lzw.begin(), lzw.begin() + 300)),
         "The GIF file is damaged (LZW data ends early)"},
        {"file ends in the data", Bytes(whole.begin(), whole.end() - 200), "The GIF file is cut short"},
        {"colour index beyond 255", GifFile(60, 40, 4, 11, big), "The GIF file is damaged"},
        {"code size 12", GifFile(60, 40, 4, 12, lzw), "The GIF file is damaged"},
    };
    for (const Case& c : cases) {
        try {
            ReadGif(c.file);
            ADD_FAILURE() << c.what << ": decoded";
        } catch (const DecodeError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.reason, 0), 0u) << c.what << ": " << error.what();
        }
    }
}

}  // namespace
