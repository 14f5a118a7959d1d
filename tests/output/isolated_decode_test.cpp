// The readers that run in the photerra-decode worker: what comes back is what the reader gives
// in process, and whatever goes wrong in a worker costs that one file.
#include <gdcmImageWriter.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "exif_fixtures.h"
#include "icc_fixtures.h"
#include "io_test_helpers.h"
#include "output/batch_engine.h"
#include "output/codecs/camera_raw.h"
#include "output/codecs/decode_isolation.h"
#include "output/codecs/decode_protocol.h"
#include "output/codecs/dicom.h"
#include "output/codecs/hdphoto.h"
#include "output/codecs/heif.h"
#include "output/codecs/metafile.h"
#include "output/image_io.h"

namespace {

namespace fs = std::filesystem;
using namespace output::codecs;
using imageops::TImageBuffer;
using imageops::TPixelFormat;

// A 16-bit grey DICOM image written by GDCM itself.
Bytes GreyDicom(const fs::path& folder) {
    // 21 × 5 samples of two bytes each make 210 bytes. Byte i is i × 7 wrapped to eight bits, so
    // the bytes run through many different values.
    const int width = 21, height = 5;
    std::vector<char> samples(width * height * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i * 7);
    gdcm::ImageWriter writer;
    gdcm::Image& image = writer.GetImage();
    image.SetNumberOfDimensions(2);
    image.SetDimension(0, width);
    image.SetDimension(1, height);
    image.SetPixelFormat(gdcm::PixelFormat::UINT16);
    image.SetPhotometricInterpretation(gdcm::PhotometricInterpretation::MONOCHROME2);
    // (7FE0,0010) is the DICOM pixel data element, and it holds the raw little buffer built above.
    gdcm::DataElement data(gdcm::Tag(0x7fe0, 0x0010));
    data.SetByteValue(samples.data(), static_cast<std::uint32_t>(samples.size()));
    image.SetDataElement(data);
    // The file is left in the folder as grey.dcm. The fault tests call this function only so that
    // this file exists, and then they load it by path.
    writer.SetFileName((folder / "grey.dcm").c_str());
    // EXPECT, not ASSERT: gtest's ASSERT may only stand in functions that return void.
    EXPECT_TRUE(writer.Write());
    return io_test::Load(folder / "grey.dcm");
}

Bytes HdPhotoWithAlpha() {
    // Different horizontal and vertical resolutions mean a swapped pair would fail ExpectSame's
    // dpi checks.
    TImageBuffer image = io_test::Gradient(19, 6);
    io_test::AddAlphaRamp(image);
    output::TIOParams params;
    params.DPIX = 300;
    params.DPIY = 150;
    return WriteHdPhoto(image, params);
}

// Copies the characters into a byte vector. It is used for the XMP packet and for files that are
// not pictures at all.
Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A HEIC with alpha, a colour profile, EXIF (orientation 6, which the file's turn takes over)
// and XMP: everything the reader hands over besides the pixels.
Bytes TaggedHeic() {
    TImageBuffer image = io_test::Gradient(23, 14);
    io_test::AddAlphaRamp(image);
    const Bytes icc = icc_fixtures::AdobeLikeProfile();
    const Bytes exif = exif_fixtures::ExifBlock(6);
    const Bytes xmp = Text("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
    return WriteHeicWith(image, {}, {}, {icc, exif, xmp});
}

// Everything a decoded image carries, compared byte for byte (row padding included).
void ExpectSame(const DecodedImage& got, const DecodedImage& want) {
    EXPECT_EQ(got.info.bitsPerSample, want.info.bitsPerSample);
    EXPECT_EQ(got.info.samplesPerPixel, want.info.samplesPerPixel);
    EXPECT_EQ(got.info.dpiX, want.info.dpiX);
    EXPECT_EQ(got.info.dpiY, want.info.dpiY);
    EXPECT_EQ(got.info.orientation, want.info.orientation);
    EXPECT_EQ(got.info.iccProfile, want.info.iccProfile);
    EXPECT_EQ(got.info.exif, want.info.exif);
    EXPECT_EQ(got.info.xmp, want.info.xmp);
    // ASSERT inside this lambda leaves only the lambda. A mismatch in the main image therefore
    // still lets the alpha planes be compared.
    const auto same = [](const TImageBuffer& a, const TImageBuffer& b) {
        ASSERT_EQ(a.PixelFormat(), b.PixelFormat());
        ASSERT_EQ(a.Width(), b.Width());
        ASSERT_EQ(a.Height(), b.Height());
        // Equal row lengths make the memcmp below cover the same span in both rows, padding
        // included, so the protocol must carry padding bytes too.
        ASSERT_EQ(a.RowLength(), b.RowLength());
        for (int y = 0; y < a.Height(); ++y)
            ASSERT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<std::size_t>(a.RowLength())), 0)
                << "row " << y;
        EXPECT_EQ(a.Palette(), b.Palette());
        EXPECT_EQ(a.IsAlpha(), b.IsAlpha());
        EXPECT_EQ(a.Full(), b.Full());
    };
    same(got.image, want.image);
    // This ASSERT ends ExpectSame when only one side has an alpha plane, so AlphaChannel() is
    // dereferenced only when both have one.
    ASSERT_EQ(got.image.HasAlphaChannel(), want.image.HasAlphaChannel());
    if (want.image.HasAlphaChannel()) same(*got.image.AlphaChannel(), *want.image.AlphaChannel());
}

TEST(DecodeProtocol, EveryKindOfPictureCrossesUnchanged) {
    // Four pictures are filled in below. The fifth stays default-constructed, which checks that an
    // empty picture also crosses.
    std::vector<DecodedImage> pictures(5);
    pictures[0].image = testing_support::Noise(13, 7, 1);  // rows padded to 4 bytes
    io_test::AddAlphaRamp(pictures[0].image);
    pictures[0].info = {16, 4, 72.5, 300, 6, {1, 2, 3}, {'I', 'I', 42, 0}, Text("<x/>")};
    // 19 one-bit pixels fill three bytes per row, and the last byte is only partly used.
    pictures[1].image = io_test::Bilevel(19, 5);
    pictures[1].info = {1, 1, 0, 0};
    pictures[2].image.Allocate(9, 4, TPixelFormat::pf8p);
    pictures[2].image.Palette().assign(256, imageops::TRGB{1, 2, 3});
    // A non-zero byte at the very last pixel makes a lost tail of the buffer show up.
    pictures[2].image.ScanLine(3)[8] = 200;
    pictures[3].image = testing_support::Noise(6, 6, 2);
    pictures[3].image.GetAlphaChannel();  // an opaque plane, known to be full
    for (DecodedImage& picture : pictures) {
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        // The sender runs on its own thread because a socket buffer is finite. Writing a large
        // picture and reading it on the same thread could block forever.
        std::thread sender([&] {
            worker::Channel channel(ends[0]);
            worker::SendImage(channel, picture);
        });
        worker::Channel channel(ends[1]);
        // The reply tag comes first, and ReceiveImage then reads the body that follows it.
        ASSERT_EQ(channel.Get<worker::Reply>(), worker::Reply::Image);
        ExpectSame(worker::ReceiveImage(channel), picture);
        // The sender is joined before either end is closed, so it never writes to a closed socket.
        sender.join();
        ::close(ends[0]);
        ::close(ends[1]);
    }
}

// What a reader gives, or the reason it refuses, and the progress it reports on the way.
struct Outcome {
    DecodedImage decoded;
    std::string refusal;
    std::vector<int> progress;
};

// Progress percentages are recorded as they arrive. A DecodeError becomes the refusal text and
// leaves decoded default. Any other exception escapes and fails the test.
Outcome Observe(const std::function<DecodedImage(const ProgressFn&)>& decode) {
    Outcome outcome;
    try {
        outcome.decoded = decode([&](int percent) { outcome.progress.push_back(percent); });
    } catch (const DecodeError& error) {
        outcome.refusal = error.what();
    }
    return outcome;
}

TEST(IsolatedDecode, GivesWhatTheReaderGivesInProcess) {
    testing_support::TempDir dir;
    const Bytes dicom = GreyDicom(dir.Path());
    const Bytes heic = TaggedHeic();
    const struct Case {
        const char* what;
        ReaderFn reader;
        Bytes file;
        bool blocks = false;  // the reader gives a profile, EXIF and XMP: they must come across
    } cases[] = {
        {"grey DICOM", ReadDicom, dicom},
        {"cut DICOM", ReadDicom, Bytes(dicom.begin(), dicom.begin() + static_cast<std::ptrdiff_t>(dicom.size() - 50))},
        {"HD Photo with alpha", ReadHdPhoto, HdPhotoWithAlpha()},
        {"not a WMF", ReadWmf, Text("no metafile")},
        {"not a raw file", ReadCameraRaw, Text("no raw file at all")},
        {"HEIC with alpha, profile, EXIF and XMP", ReadHeif, heic, true},
        {"cut HEIC", ReadHeif, Bytes(heic.begin(), heic.begin() + static_cast<std::ptrdiff_t>(heic.size() / 2))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each reader in the table must be one the isolation layer knows how to run in a worker.
        ASSERT_TRUE(FindIsolatedReader(c.reader));
        const Outcome here = Observe([&](const ProgressFn& progress) { return c.reader(c.file, progress); });
        // The same file and reader go through Decode, so the only difference from the line above
        // is the worker.
        const Outcome apart = Observe([&](const ProgressFn& progress) { return Decode(c.reader, c.file, progress); });
        EXPECT_EQ(apart.refusal, here.refusal);
        EXPECT_EQ(apart.progress, here.progress);
        // When the reader refuses, only the refusal texts and progress are compared, since there
        // are no pixels to compare.
        if (here.refusal.empty()) ExpectSame(apart.decoded, here.decoded);
        const ImageInfo& info = here.decoded.info;
        // Only the tagged HEIC case may carry all three blocks. This check shows that the blocks
        // compared above were not all empty.
        EXPECT_EQ(!info.iccProfile.empty() && !info.exif.empty() && !info.xmp.empty(), c.blocks);
    }
}

// Goes the full way through TImageIO, as the application does. It returns the abort reason, or an
// empty string when the load succeeded.
std::string LoadReason(const fs::path& path) {
    imageops::TImageView view;
    output::TImageIO io(view);
    io.LoadFromFile(path);
    return io.Aborting() ? io.AbortReason() : "";
}

// Each way a reader's library can fail its process becomes that file's reason, and the next
// file gets a fresh worker that decodes it.
TEST(IsolatedDecode, AWorkerThatFailsCostsOneFile) {
    ::setenv("PHOTERRA_DECODE_TEST_FAULTS", "1", 1);
    testing_support::TempDir dir;
    GreyDicom(dir.Path());
    // The fault path appears in the out-of-memory reason, so it is named before the table is
    // built.
    const fs::path fault = dir / "fault.dcm";
    const struct Case {
        const char* fault;
        std::vector<std::string> reasons;  // any of these
        // Null leaves the time limit at its default for this case; the hang case sets it to 2
        // seconds.
        const char* seconds = nullptr;
        const char* megabytes = nullptr;
        // The last case uses .heic, so the extension picks the HEIF reader and its own reason
        // text.
        const char* file = "fault.dcm";
    } cases[] = {
        {"abort", {"The DICOM reader failed (signal 6)"}},
        {"exit", {"The DICOM reader failed (exit code 3)"}},
        {"cut", {"The DICOM reader failed (signal 6)"}},  // dies in the middle of its answer
        {"nonsense", {"The DICOM reader failed (its answer was damaged)"}},
        {"hang", {"The DICOM reader did not finish within 2 s"}, "2"},
        // The sanitizers' allocator ends the process where the plain one throws.
        {"memory",
         {"Not enough memory to read \"" + fault.string() + "\"", "The DICOM reader failed (exit code 1)"},
         nullptr,
         "1024"},
        {.fault = "abort", .reasons = {"The HEIF reader failed (signal 6)"}, .file = "fault.heic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // With PHOTERRA_DECODE_TEST_FAULTS set, the text after "photerra-fault:" picks how the
        // worker fails.
        testing_support::WriteFile(dir / c.file, std::string("photerra-fault:") + c.fault);
        // The limits are set just for this load and removed afterwards, so they do not reach the
        // next case or the grey.dcm load.
        if (c.seconds) ::setenv("PHOTERRA_DECODE_SECONDS", c.seconds, 1);
        if (c.megabytes) ::setenv("PHOTERRA_DECODE_MEMORY_MB", c.megabytes, 1);
        const auto start = std::chrono::steady_clock::now();
        const std::string reason = LoadReason(dir / c.file);
        // The 30-second ceiling shows that the 2-second limit actually stopped the hanging worker.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        ::unsetenv("PHOTERRA_DECODE_SECONDS");
        ::unsetenv("PHOTERRA_DECODE_MEMORY_MB");
        // The memory case has two possible texts, depending on the allocator, so any listed reason
        // passes.
        EXPECT_NE(std::find(c.reasons.begin(), c.reasons.end(), reason), c.reasons.end()) << reason;
        // Right after every failure, a sound file must still decode, which shows that a fresh
        // worker takes over.
        EXPECT_EQ(LoadReason(dir / "grey.dcm"), "");
    }
}

TEST(IsolatedDecode, OneCrashingFileInABatchIsOneErrorRow) {
    ::setenv("PHOTERRA_DECODE_TEST_FAULTS", "1", 1);
    testing_support::TempDir dir;
    GreyDicom(dir.Path());
    // Writes the given bytes unchanged and returns the path as a source entry for the job.
    const auto save = [&](const std::string& name, const Bytes& bytes) {
        io_test::Save(dir / name, bytes);
        return (dir / name).string();
    };
    // Saves noise through TImageIO, so the file's extension chooses the format written.
    const auto picture = [&](const std::string& name, unsigned seed) {
        imageops::TImageView view;
        view.Bitmap() = testing_support::Noise(11, 9, seed);
        output::TImageIO io(view);
        io.SaveToFile(dir / name);
        return (dir / name).string();
    };
    output::BatchJob job;
    job.sources = {picture("a.png", 1),
                   (dir / "grey.dcm").string(),
                   picture("b.jpg", 2),
                   save("crash.dcm", Text("photerra-fault:abort")),
                   save("c.wdp", HdPhotoWithAlpha()),
                   save("f.heic", TaggedHeic()),
                   picture("d.bmp", 3),
                   picture("e.tif", 4)};
    job.outputFolder = dir / "out";
    fs::create_directories(job.outputFolder);
    job.formatRow = 3;  // PNG
    // With two workers, the crashing file is decoded while other files are still in flight.
    job.workers = 2;
    std::vector<std::string> errors;
    output::BatchCallbacks callbacks;
    // Only Error rows are collected, each as the source name followed by its status text.
    callbacks.rowStatus = [&](int, const output::LogRow& row) {
        if (row.status == output::LogStatus::Error) errors.push_back(row.sourceName + " " + row.StatusText());
    };
    const output::BatchSummary summary = output::RunBatch(job, callbacks);
    EXPECT_EQ(errors, std::vector<std::string>{"crash.dcm Error: The DICOM reader failed (signal 6)"});
    // Eight sources minus the one that crashes leave 7 written. Each output takes the source's
    // stem with .png, as in grey.dcm, which becomes grey.png.
    EXPECT_EQ(summary.written, 7);
    for (const char* name : {"a.png", "grey.png", "b.png", "c.png", "f.png", "d.png", "e.png"})
        EXPECT_TRUE(fs::exists(job.outputFolder / name)) << name;
}

}  // namespace
