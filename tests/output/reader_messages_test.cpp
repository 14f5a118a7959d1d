// A file a library-backed reader cannot decode is refused (a file cut short included), and the
// reason, which the user reads in the run's log, says in plain words what is wrong with the
// file instead of passing on the library's text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io_test_helpers.h"
#include "output/codecs/codec_registry.h"

namespace {

using namespace output::codecs;

// Whether `reason` opens with a sentence about the file ("The GIF file is cut short", "Not a
// PNG file", "Not enough memory …") and holds none of the marks a library's text leaves.
::testing::AssertionResult Plain(const std::string& reason, const std::string& format) {
    bool opens = false;
    for (const std::string& opening : {"The " + format + " file ", "Not a " + format + " file",
                                       "Not an " + format + " file", std::string("Not enough memory")})
        opens = opens || reason.rfind(opening, 0) == 0;
    if (!opens) return ::testing::AssertionFailure() << "does not open plainly: \"" << reason << '"';
    for (const char* mark : {"\n", "image:", "std::", "::", "  "})
        if (reason.find(mark) != std::string::npos)
            return ::testing::AssertionFailure() << "holds \"" << mark << "\": \"" << reason << '"';
    if (reason.back() == ' ' || reason.back() == '.')
        return ::testing::AssertionFailure() << "ends in a blank or full stop: \"" << reason << '"';
    return ::testing::AssertionSuccess();
}

struct Damage {
    Bytes file;
    bool mayDecode;  // an overwritten middle may still decode; a file cut short must not
};

// Damages of a written file: cut at several lengths, its middle overwritten, or text with the
// file's extension.
std::vector<Damage> Damaged(const Bytes& file) {
    std::vector<Damage> damaged;
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{6}, file.size() / 4, file.size() / 2, file.size() * 9 / 10})
        damaged.push_back({Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)), false});
    Bytes overwritten = file;
    for (std::size_t i = file.size() / 3; i < file.size() * 2 / 3; ++i)
        overwritten[i] = static_cast<std::uint8_t>(i * 37);
    damaged.push_back({overwritten, true});
    const std::string text = "This is a letter, not a picture.";
    damaged.push_back({Bytes(text.begin(), text.end()), false});
    return damaged;
}

TEST(ReaderMessages, DamagedFilesAreToldInPlainWords) {
    struct Case {
        const char* extension;
        const char* format;  // as the user knows it
    };
    const imageops::TImageBuffer picture = testing_support::Noise(61, 47, 8);
    for (const Case c : {Case{"jpg", "JPEG"}, Case{"png", "PNG"}, Case{"gif", "GIF"}, Case{"tif", "TIFF"},
                         Case{"jp2", "JPEG 2000"}, Case{"j2k", "JPEG 2000"}, Case{"wdp", "HD Photo"},
                         Case{"webp", "WebP"}, Case{"avif", "AVIF"}, Case{"heic", "HEIF"}, Case{"jxl", "JPEG XL"}}) {
        const FormatEntry* codec = FindFormat(std::string("x.") + c.extension);
        ASSERT_TRUE(codec && codec->reader && codec->writer) << c.extension;
        const std::vector<Damage> damages = Damaged(codec->writer(picture, {}, {}));
        for (std::size_t i = 0; i < damages.size(); ++i) {
            try {
                codec->reader(damages[i].file, {});
                EXPECT_TRUE(damages[i].mayDecode) << c.extension << ", damage " << i << " decoded";
            } catch (const DecodeError& error) {
                EXPECT_TRUE(Plain(error.what(), c.format)) << c.extension << ", damage " << i;
            }
        }
    }
}

}  // namespace
