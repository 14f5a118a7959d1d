/*
 * Tests --plan against the run it predicts. The plan is run first and must leave the files
 * unchanged. The same arguments are then run for real, and each plan line's output name, source
 * name, size and status are compared with what the run printed and wrote. Plan lines carry five
 * tab-separated fields (output, source, size "W x H", status, note) and end with a summary line.
 * Further tests check the size of a portrait recorded on its side, and the --estimate byte guesses
 * against the written file sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>

#include "../output/exif_fixtures.h"
#include "filters/preset_files.h"
#include "imageops/effect_params.h"
#include "output/image_io.h"
#include "run_program.h"
#include "test_support.h"

using testing_support::Noise;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// getline yields no empty field after a trailing tab, so that case adds one: "a\tb\t" gives {"a",
// "b", ""}.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

// A trailing newline does not produce an empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The ASSERT returns only from this helper, not from the calling test.
void WriteImage(const std::filesystem::path& path, int width, int height, unsigned seed) {
    std::filesystem::create_directories(path.parent_path());
    imageops::TImageView view;
    view.Bitmap() = Noise(width, height, seed);
    output::TImageIO io(view);
    io.SaveToFile(path);
    ASSERT_FALSE(io.Aborting()) << io.AbortReason();
}

// Everything below a folder, path to contents.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
    // Keys are full paths and folders map to "<folder>", so an added, removed or changed file, or
    // a new empty folder, makes two snapshots differ.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        files[entry.path().string()] = entry.is_regular_file() ? ReadFile(entry.path()) : "<folder>";
    return files;
}

}  // namespace

// The plan names, sizes and settles every file as the run then does, file for file, over a list
// that mixes a free name, an existing target, two sources writing one name, an output that
// would replace a source not read yet, one converted in place, a damaged and a missing source;
// and it writes nothing.
TEST(Plan, PredictsWhatTheRunDoes) {
    // Both policies run because the pre-existing d.bmp is overwritten under one and skipped under
    // the other.
    for (const char* policy : {"overwrite", "skip"}) {
        TempDir dir;
        const std::filesystem::path config = dir / "config", in = dir / "in";
        const std::filesystem::path filter = config / "Filters" / "Shape.filter";
        std::filesystem::create_directories(filter.parent_path());
        // A default params file makes the preset "Shape"; the chain section written next sets the
        // steps it applies.
        imageops::TEffectParams().SaveToFile(filter);
        filters::ChainSettings chain;
        // Four steps are appended, all enabled. The params then set the rotation, the crop and a
        // resize to a longest side of 24 without enlarging.
        for (const char* caption : {"Turn Left", "Rotate*", "Crop*", "Resize*"}) chain.list.Append(caption, true);
        chain.params.rotate = 10;
        chain.params.cropNumber1 = 2;
        chain.params.resizeMode = filters::kResizeLongestSide;
        chain.params.resizeSide = 24;
        chain.params.resizeNoEnlarge = true;
        chain.params.resample = 5;
        filters::WriteChainSection(filters::PresetFiles::For(filter).config, chain);

        WriteImage(in / "a.png", 40, 30, 1);
        WriteImage(in / "sub" / "a.png", 30, 41, 2);  // the same output name as in/a.png
        WriteImage(in / "c.png", 15, 12, 3);          // smaller than the side: not enlarged
        WriteImage(in / "c.bmp", 33, 20, 4);          // c.png's output; converted in place itself
        WriteImage(in / "d.jpg", 50, 20, 5);
        WriteImage(in / "d.bmp", 9, 9, 6);  // there before the run
        // Text content makes a damaged source that both the plan and the run must report as an
        // error.
        WriteFile(in / "bad.png", "not a picture at all");
        const std::vector<std::string> inputs{(in / "a.png").string(),   (in / "sub" / "a.png").string(),
                                              (in / "c.png").string(),   (in / "c.bmp").string(),
                                              (in / "d.jpg").string(),   (in / "bad.png").string(),
                                              (in / "gone.png").string()};
        // The output folder is the input folder, so the bmp outputs land beside the sources and
        // can replace them.
        std::vector<std::string> args{"--config",  config.string(), "--preset", "Shape",    "--out",
                                      in.string(), "--format",      "bmp",      "--policy", policy};
        args.insert(args.end(), inputs.begin(), inputs.end());

        // The snapshot covers the whole temp folder, while the programs run in a separate scratch
        // folder. Anything the plan wrote would therefore show up as a difference.
        const auto before = Snapshot(dir.Path());
        std::vector<std::string> planArgs = args;
        planArgs.insert(planArgs.begin(), "--plan");
        TempDir scratch;  // for what the programs print
        const Outcome plan = RunProgram(planArgs, scratch.Path());
        EXPECT_EQ(Snapshot(dir.Path()), before) << policy << ": the plan wrote something";
        EXPECT_EQ(plan.status, 1) << plan.err;  // files would fail

        const Outcome run = RunProgram(args, scratch.Path());
        const std::vector<std::string> planned = Lines(plan.out), done = Lines(run.out);
        // There is one plan line per input plus the summary, and one run line per input.
        ASSERT_EQ(planned.size(), inputs.size() + 1) << plan.out;
        ASSERT_EQ(done.size(), inputs.size()) << run.out << run.err;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            // A plan line has five fields; a run line has three: output, source and status.
            const std::vector<std::string> p = Split(planned[i]), r = Split(done[i]);
            ASSERT_EQ(p.size(), 5u) << planned[i];
            ASSERT_EQ(r.size(), 3u) << done[i];
            EXPECT_EQ(p[0], r[0]) << policy << ' ' << i;  // output name
            EXPECT_EQ(p[1], r[1]) << policy << ' ' << i;  // source name
            EXPECT_EQ(p[3], r[2]) << policy << ' ' << i;  // status and reason
            // Only the last Save or Overwrite of an output name decides the file left on disk.
            // When two lines write one name, only the later one's size is compared.
            const bool laterWrites = std::any_of(
                done.begin() + static_cast<std::ptrdiff_t>(i) + 1, done.end(), [&](const std::string& line) {
                    const std::vector<std::string> later = Split(line);
                    return later[0] == r[0] && (later[2] == "Save" || later[2] == "Overwrite");
                });
            if ((r[2] == "Save" || r[2] == "Overwrite") && !laterWrites) {
                imageops::TImageView view;
                output::TImageIO io(view);
                io.LoadFromFile(in / r[0]);
                // The plan's size field has the form "W x H", for example "24 x 18".
                EXPECT_EQ(p[2], std::to_string(view.Bitmap().Width()) + " x " + std::to_string(view.Bitmap().Height()))
                    << policy << ' ' << i;
            }
        }
        if (std::string(policy) == "overwrite") {
            // Under overwrite, sub/a.png is noted as clashing with a.png. c.png's output c.bmp is
            // an error because it would replace the source c.bmp, which is listed later. c.bmp
            // itself is noted as replacing its source, and d.jpg overwrites the d.bmp already
            // there.
            EXPECT_EQ(Split(planned[1])[4], "clash with an earlier file of the run");
            EXPECT_EQ(Split(planned[2])[3].rfind("Error: The output would replace", 0), 0u) << planned[2];
            EXPECT_EQ(Split(planned[3])[4], "replaces its source");
            EXPECT_EQ(Split(planned[4])[3], "Overwrite");
        } else {
            // Under skip, the existing d.bmp makes d.jpg a skip.
            EXPECT_EQ(Split(planned[4])[3], "File Exists, Skip");
        }
        // The damaged and the missing source are errors under either policy.
        EXPECT_EQ(Split(planned[5])[3].rfind("Error: ", 0), 0u) << planned[5];
        EXPECT_EQ(Split(planned[6])[3].rfind("Error: ", 0), 0u) << planned[6];
        // The summary starts with the count of all seven inputs.
        EXPECT_EQ(planned.back().rfind("7 files: ", 0), 0u) << planned.back();
    }
}

// A camera's portrait, stored on its side with an orientation that stands it up: the plan gives
// the size the run writes, whether the run turns pictures upright or not.
TEST(Plan, SizeOfAPortraitRecordedOnItsSide) {
    // EXIF orientation 6 means the stored 40 x 30 picture shows upright as 30 x 40.
    const imageops::TImageBuffer stored = Noise(40, 30, 7);
    const output::codecs::Bytes exif = exif_fixtures::ExifBlock(6);
    // Each upright setting is tried with both a JPEG and a PNG container carrying the same EXIF
    // block.
    for (const std::string upright : {"yes", "no"})
        for (const auto& [name, file] : {std::pair{"p.jpg", exif_fixtures::JpegWith(stored, exif)},
                                         std::pair{"p.png", exif_fixtures::PngWith(stored, exif)}}) {
            TempDir dir;
            std::filesystem::create_directories(dir / "config");
            WriteFile(dir / name, std::string(file.begin(), file.end()));
            std::vector<std::string> args{
                "--config", (dir / "config").string(), "--out", (dir / "out").string(), "--format", "bmp", "--upright",
                upright,    (dir / name).string()};
            // --plan is prepended for the plan and then removed, so the plan and the real run see
            // identical options.
            args.insert(args.begin(), "--plan");
            const Outcome plan = RunProgram(args, dir.Path());
            args.erase(args.begin());
            const Outcome run = RunProgram(args, dir.Path());
            ASSERT_EQ(run.status, 0) << run.err;
            imageops::TImageView view;
            output::TImageIO io(view);
            io.LoadFromFile(dir / "out" / "p.bmp");
            const std::string written =
                std::to_string(view.Bitmap().Width()) + " x " + std::to_string(view.Bitmap().Height());
            EXPECT_EQ(written, upright == "yes" ? "30 x 40" : "40 x 30") << name;
            ASSERT_FALSE(Lines(plan.out).empty()) << plan.err;
            // Field 2 of the first plan line, the size, must equal the size actually written.
            EXPECT_EQ(Split(Lines(plan.out).front())[2], written) << name << " upright " << upright;
        }
}

namespace {

// A picture with a photograph's mix of smooth shading and fine grain.
imageops::TImageBuffer Shaded(int width, int height, unsigned seed) {
    // The fixed seed makes each picture reproducible between calls.
    std::mt19937 random(seed);
    imageops::TImageBuffer image(width, height, imageops::TPixelFormat::pf24RGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Grain lies between -8 and 8 and is added to each channel, then clamped to 0..255.
            const int grain = static_cast<int>(random() % 17) - 8;
            const auto level = [grain](double v) {
                return static_cast<std::uint8_t>(std::clamp(v + grain, 0.0, 255.0));
            };
            imageops::TRGB& pixel = image.RgbLine(y)[x];
            // Smooth sine, gradient and cosine bases keep the compressed sizes closer to a
            // photograph's than pure noise would.
            pixel.r = level(128 + 100 * std::sin(x * 0.02 + seed));
            pixel.g = level(255.0 * y / height);
            pixel.b = level(128 + 90 * std::cos((x + y) * 0.013));
        }
    return image;
}

}  // namespace

// The estimate is within a factor of 1.5 of each file the run then writes, and of the total,
// in two formats, for a set larger than the sample and with a picture over a megapixel (its
// sample reduced).
TEST(Plan, EstimateNearTheWrittenBytes) {
    TempDir dir;
    std::filesystem::create_directories(dir / "config");
    std::vector<std::string> args{"--config", (dir / "config").string(), "--out", (dir / "out").string(), "--format",
                                  "jpg,png"};
    // Six sources; the 1300 x 900 one has 1,170,000 pixels, just over a megapixel.
    const std::pair<int, int> sizes[] = {{200, 150}, {120, 160}, {1300, 900}, {300, 300}, {90, 60}, {400, 250}};
    unsigned seed = 1;
    for (const auto& [width, height] : sizes) {
        const std::filesystem::path source = dir / "in" / ("s" + std::to_string(seed) + ".bmp");
        std::filesystem::create_directories(source.parent_path());
        imageops::TImageView view;
        view.Bitmap() = Shaded(width, height, seed++);
        output::TImageIO io(view);
        io.SaveToFile(source);
        args.push_back(source.string());
    }
    std::vector<std::string> planArgs = args;
    // --estimate adds a sixth field holding the expected bytes of each output.
    planArgs.insert(planArgs.begin(), {"--plan", "--estimate"});
    const Outcome plan = RunProgram(planArgs, dir.Path());
    ASSERT_EQ(plan.status, 0) << plan.err;
    const Outcome run = RunProgram(args, dir.Path());
    ASSERT_EQ(run.status, 0) << run.err;

    const std::vector<std::string> lines = Lines(plan.out);
    // Two formats for each of six sources give 12 lines, plus the summary.
    ASSERT_EQ(lines.size(), 2 * std::size(sizes) + 1) << plan.out;
    double estimated = 0, written = 0;
    // The loop stops before the summary line, which has no fields to compare.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::vector<std::string> fields = Split(lines[i]);
        ASSERT_EQ(fields.size(), 6u) << lines[i];
        const double guess = std::stod(fields[5]);
        // Field 0 is the output name, relative to the output folder.
        const auto real = static_cast<double>(std::filesystem::file_size(dir / "out" / fields[0]));
        // Each guess must lie between real / 1.5 and real × 1.5. For 30000 written bytes, that
        // means between 20000 and 45000.
        EXPECT_GT(guess, real / 1.5) << lines[i] << " written " << real;
        EXPECT_LT(guess, real * 1.5) << lines[i] << " written " << real;
        estimated += guess;
        written += real;
    }
    EXPECT_GT(estimated, written / 1.5);
    EXPECT_LT(estimated, written * 1.5);
    // The summary reports four sampled files, fewer than the six sources.
    EXPECT_NE(lines.back().find("estimated from 4 sampled files"), std::string::npos) << lines.back();
}
