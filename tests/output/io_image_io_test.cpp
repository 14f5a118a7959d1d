/*
 * Tests TImageIO, which loads into and saves from a TImageView's bitmap by file name. The format
 * follows the extension in any case and never the content. Format problems set Aborting() and
 * AbortReason() without throwing and leave the view unchanged, while file system failures throw
 * FileIOError with exact texts. Failed writes keep the old file and leave no temporary behind. The
 * Params record carries depth and resolution from readers to writers, and OnProgress reports
 * percentages.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <set>

#include "io_test_helpers.h"
#include "output/codecs/png.h"
#include "output/image_io.h"

namespace {

namespace fs = std::filesystem;
using imageops::TImageBuffer;
using imageops::TImageView;
using imageops::TPixelFormat;
using output::TImageIO;
using testing_support::SameImage;
using testing_support::TempDir;

// Counts the entries in a folder, which shows whether a write left a temporary file or created
// anything at all.
std::size_t FilesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(ImageIO, ExtensionAloneInAnyCaseChoosesTheFormat) {
    TempDir dir;
    TImageView view;
    view.Bitmap() = io_test::Gradient(40, 30);
    TImageIO io(view);
    io.SaveToFile(dir / "PHOTO.JPG");
    ASSERT_FALSE(io.Aborting()) << io.AbortReason();
    // A JPEG file starts with bytes FF D8 FF, its start-of-image marker followed by the next
    // marker's first byte.
    EXPECT_EQ(testing_support::ReadFile(dir / "PHOTO.JPG").substr(0, 3), "\xff\xd8\xff");

    TImageView other;
    TImageIO reader(other);
    reader.LoadFromFile(dir / "PHOTO.JPG");
    ASSERT_FALSE(reader.Aborting()) << reader.AbortReason();
    // A tolerance of 8 allows for JPEG's lossy compression.
    EXPECT_TRUE(SameImage(other.Bitmap(), view.Bitmap(), 8));

    // Content is never sniffed: a PNG named .jpg goes to the JPEG reader and fails there.
    io.SaveToFile(dir / "real.png");
    fs::copy_file(dir / "real.png", dir / "fake.jpg");
    const TImageBuffer before = other.Bitmap();
    reader.LoadFromFile(dir / "fake.jpg");
    // A wrong format is reported through the abort flag, not an exception.
    EXPECT_TRUE(reader.Aborting());
    EXPECT_NE(reader.AbortReason().find("Not a JPEG file"), std::string::npos) << reader.AbortReason();
    EXPECT_TRUE(SameImage(other.Bitmap(), before)) << "a failed read keeps the view";

    // The next good read clears the flag.
    reader.LoadFromFile(dir / "real.png");
    EXPECT_FALSE(reader.Aborting());
    EXPECT_TRUE(reader.AbortReason().empty());
}

TEST(ImageIO, ExtensionsWithoutReaderOrWriterDoNothingAndRaiseNothing) {
    TempDir dir;
    TImageView view;
    view.Bitmap() = io_test::Gradient(4, 4);
    TImageIO io(view);
    // A missing writer sets the abort flag with a reason and creates no file, which the count
    // after the loop checks.
    for (const char* name : {"x.cur", "x.nef", "x.wmf", "x.unknown", "noextension", "x.CUR"}) {
        io.SaveToFile(dir / name);
        EXPECT_TRUE(io.Aborting()) << name;
        EXPECT_FALSE(io.AbortReason().empty());
    }
    EXPECT_EQ(FilesIn(dir.Path()), 0u);
    // These loads abort without throwing FileIOError, although the folder is missing, and the
    // bitmap keeps its width of 4.
    for (const char* name : {"x.ps", "x.pdf", "x.unknown"}) {  // write-only or unknown: never opened
        io.LoadFromFile(dir / "missing" / name);
        EXPECT_TRUE(io.Aborting()) << name;
    }
    EXPECT_EQ(view.Bitmap().Width(), 4);
}

TEST(ImageIO, FilesThatCannotBeOpenedOrCreatedThrowTheExactTexts) {
    TempDir dir;
    TImageView view;
    view.Bitmap() = io_test::Gradient(4, 4);
    TImageIO io(view);
    const fs::path missing = dir / "gone.png";
    try {
        io.LoadFromFile(missing);
        FAIL();
    } catch (const output::FileIOError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + missing.string() + "\". No such file or directory");
    }
    // A folder named with a .png extension gets its own text rather than a system error text.
    fs::create_directory(dir / "folder.png");
    try {
        io.LoadFromFile(dir / "folder.png");
        FAIL();
    } catch (const output::FileIOError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + (dir / "folder.png").string() + "\". It is a folder");
    }
    const fs::path uncreatable = dir / "no folder" / "out.png";
    try {
        io.SaveToFile(uncreatable);
        FAIL();
    } catch (const output::FileIOError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + uncreatable.string() + "\". No such file or directory");
    }
}

// A writer that fails (an image the format cannot hold) and a disk that fills up mid-file
// both leave the old target whole and no temporary behind.
TEST(ImageIO, FailedWritesKeepTheOldTargetAndLeaveNoTemporary) {
    TempDir dir;
    const fs::path target = dir / "out.gif";
    testing_support::WriteFile(target, "old contents");
    TImageView view;
    // A width of 70000 exceeds GIF's 65535 limit, so the writer fails through the abort flag. The
    // old contents stay, and the folder still holds only the target.
    view.Bitmap().Allocate(70000, 1, TPixelFormat::pf24RGB);
    TImageIO io(view);
    io.SaveToFile(target);
    EXPECT_TRUE(io.Aborting());
    EXPECT_NE(io.AbortReason().find("65535"), std::string::npos) << io.AbortReason();
    EXPECT_EQ(testing_support::ReadFile(target), "old contents");
    EXPECT_EQ(FilesIn(dir.Path()), 1u);

    const fs::path png = dir / "out.png";
    testing_support::WriteFile(png, "old contents");
    view.Bitmap() = testing_support::Noise(300, 300, 4);  // ~270 KB of PNG
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that going over the file-size limit makes the write fail instead of
    // ending the process. The limit of 64 KiB is below the PNG's size, and the old limit and
    // handler are restored before any assertion runs.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        io.SaveToFile(png);
    } catch (const output::FileIOError& error) {
        message = error.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Cannot create file \"" + png.string() + "\". File too large");
    EXPECT_EQ(testing_support::ReadFile(png), "old contents");
    // The two files are out.gif and out.png; no temporary is left.
    EXPECT_EQ(FilesIn(dir.Path()), 2u);
}

TEST(ImageIO, TrueColourWrittenAsGifWithTheDefaultRecordHasAtMost256Colours) {
    TempDir dir;
    TImageView view;
    view.Bitmap() = testing_support::Noise(64, 64, 8);
    TImageIO io(view);
    io.SaveToFile(dir / "x.gif");
    ASSERT_FALSE(io.Aborting()) << io.AbortReason();
    TImageView back;
    TImageIO reader(back);
    reader.LoadFromFile(dir / "x.gif");
    std::set<std::uint32_t> colours;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const auto c = back.Bitmap().RgbLine(y)[x];
            colours.insert(c.r | (c.g << 8) | (c.b << 16));
        }
    EXPECT_LE(colours.size(), 256u);
    // The default record reduces the noise to between 129 and 256 colours, and the reader records
    // 8 bits with 1 sample.
    EXPECT_GT(colours.size(), 128u);
    EXPECT_EQ(reader.Params.BITSPERSAMPLE, 8);
    EXPECT_EQ(reader.Params.SAMPLESPERPIXEL, 1);
}

TEST(ImageIO, ReadersPutDepthAndResolutionIntoTheRecordAndWritersUseIt) {
    TempDir dir;
    TImageView view;
    view.Bitmap() = io_test::Bilevel(33, 9);
    TImageIO io(view);
    // A bilevel image saved with 1 bit and 1 sample comes back as pf1g, and the resolution written
    // is read back into the reader's record.
    io.Params.BITSPERSAMPLE = 1;
    io.Params.SAMPLESPERPIXEL = 1;
    io.Params.DPIX = 150;
    io.Params.DPIY = 75;
    io.SaveToFile(dir / "x.png");
    ASSERT_FALSE(io.Aborting());

    TImageView back;
    TImageIO reader(back);
    reader.LoadFromFile(dir / "x.png");
    EXPECT_EQ(back.Bitmap().PixelFormat(), TPixelFormat::pf1g);
    EXPECT_TRUE(SameImage(back.Bitmap(), view.Bitmap()));
    EXPECT_EQ(reader.Params.BITSPERSAMPLE, 1);
    EXPECT_EQ(reader.Params.SAMPLESPERPIXEL, 1);
    EXPECT_EQ(reader.Params.DPIX, 150);
    EXPECT_EQ(reader.Params.DPIY, 75);
}

TEST(ImageIO, ProgressRunsFrom0To100) {
    TempDir dir;
    TImageView view;
    view.Bitmap() = io_test::Gradient(300, 300);
    TImageIO io(view);
    std::vector<int> seen;
    io.OnProgress = [&](int percent) { seen.push_back(percent); };
    // Each format both saves and loads before the check, so the collected values come from both
    // calls. There must be at least 4 values, the first 0, the last 100, and all within 0 to 100.
    for (const char* name : {"p.jpg", "p.png", "p.tif", "p.gif"}) {
        seen.clear();
        io.SaveToFile(dir / name);
        io.LoadFromFile(dir / name);
        ASSERT_FALSE(io.Aborting()) << name << io.AbortReason();
        ASSERT_GE(seen.size(), 4u);
        EXPECT_EQ(seen.front(), 0);
        EXPECT_EQ(seen.back(), 100);
        for (int p : seen) EXPECT_TRUE(p >= 0 && p <= 100) << name << p;
    }
}

// The Netpbm variant follows the colour depth, never the extension.
TEST(ImageIO, PgmAndPbmWithTheDefaultDepthWriteTheSameP6File) {
    TempDir dir;
    TImageView view;
    view.Bitmap() = io_test::Gradient(5, 3);
    TImageIO io(view);
    // With the default depth, both extensions write the same P6 colour file, byte for byte.
    io.SaveToFile(dir / "x.pgm");
    io.SaveToFile(dir / "x.pbm");
    const std::string pgm = testing_support::ReadFile(dir / "x.pgm");
    EXPECT_EQ(pgm.substr(0, 3), "P6 ");
    EXPECT_EQ(testing_support::ReadFile(dir / "x.pbm"), pgm);
}

}  // namespace
