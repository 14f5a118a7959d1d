// The command line finds its decode worker beside itself: a reader that crashes or hangs in
// it costs that one file, and the run goes on to the others.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "output/image_io.h"
#include "run_program.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// The five sources alternate good images with fault files, and the run uses two jobs. The rows
// must still come out in argument order, and every good file must still be saved.
TEST(CliIsolatedReader, ACrashAndAHangAreOneErrorRowEach) {
    TempDir dir;
    const std::filesystem::path in = dir / "in", out = dir / "out", config = dir / "config";
    std::filesystem::create_directories(in);
    std::filesystem::create_directories(config);
    std::vector<std::string> args = {"--config", config.string(), "--out", out.string(), "--format", "png", "-j", "2"};
    for (const char* name : {"a.png", "crash.dcm", "b.bmp", "hang.wmf", "c.tif"}) {
        const std::filesystem::path path = in / name;
        args.push_back(path.string());
        // These two get marker text instead of image data, and the continue below keeps them away
        // from the encoder.
        if (path.extension() == ".dcm") WriteFile(path, "photerra-fault:abort");
        if (path.extension() == ".wmf") WriteFile(path, "photerra-fault:hang");
        if (path.extension() == ".dcm" || path.extension() == ".wmf") continue;
        imageops::TImageView view;
        // The seed is the argument count so far, so each good file gets different noise.
        view.Bitmap() = testing_support::Noise(17, 5, static_cast<unsigned>(args.size()));
        output::TImageIO io(view);
        io.SaveToFile(path);
    }
    ::setenv("PHOTERRA_DECODE_TEST_FAULTS", "1", 1);
    ::setenv("PHOTERRA_DECODE_SECONDS", "2", 1);
    const Outcome run = RunProgram(args, dir.Path());
    ::unsetenv("PHOTERRA_DECODE_SECONDS");

    // Status is 1 because two files failed, even though the other three were saved.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "a.png\ta.png\tSave\n"
              "crash.png\tcrash.dcm\tError: The DICOM reader failed (signal 6)\n"
              "b.png\tb.bmp\tSave\n"
              "hang.png\thang.wmf\tError: The WMF reader did not finish within 2 s\n"
              "c.png\tc.tif\tSave\n");
    // The rows alone don't prove the writes, so the outputs of the three good sources are checked
    // on disk too.
    for (const char* name : {"a.png", "b.png", "c.png"}) EXPECT_TRUE(std::filesystem::exists(out / name)) << name;
}

}  // namespace
