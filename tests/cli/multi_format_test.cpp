#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "../output/exif_fixtures.h"
#include "output/image_io.h"
#include "run_program.h"
#include "test_support.h"

using testing_support::Noise;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Everything below a folder: relative path to contents and modification time.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).generic_string();
        files[name] = entry.is_regular_file()
                          ? ReadFile(entry.path()) + " @" +
                                std::to_string(std::filesystem::last_write_time(entry).time_since_epoch().count())
                          : "<folder>";
    }
    return files;
}

}  // namespace

// One reading and one chain run per source give the very files and lines that a run per format
// gives: names of the running number, the kept tree, the upright turn, the kept dates and the
// policy apply to each output, and an output that fails or is refused leaves the others of its
// source written.
TEST(MultiFormat, EqualsOneRunPerFormat) {
    struct Case {
        std::vector<std::string> formats;
        std::string obstacle;  // an output name taken before the run: a folder, or a protected file
        bool protectedFile = false;
    };
    for (const Case& c : {Case{{"png", "bmp"}, {}}, Case{{"jpg", "tif", "pbm"}, "2024/p00.tif", true},
                          Case{{"bmp", "png", "jpg"}, "p02.png", false}}) {
        std::string list;
        for (const std::string& format : c.formats) list += (list.empty() ? "" : ",") + format;
        SCOPED_TRACE(list);
        TempDir dir;
        const std::filesystem::path in = dir / "in", lone = dir / "lone.png";
        std::filesystem::create_directories(in / "2024");
        {
            imageops::TImageView view;
            view.Bitmap() = Noise(13, 9, 1);
            output::TImageIO io(view);
            io.SaveToFile(in / "a.png");
            io.SaveToFile(lone);
        }
        // A camera's portrait: stored 16 x 10, shown 10 x 16.
        const output::codecs::Bytes portrait = exif_fixtures::JpegWith(Noise(16, 10, 2), exif_fixtures::ExifBlock(6));
        WriteFile(in / "2024" / "b.jpg", std::string(portrait.begin(), portrait.end()));
        for (const auto& source : {in / "a.png", in / "2024" / "b.jpg", lone})
            std::filesystem::last_write_time(source, std::filesystem::file_time_type(std::chrono::hours(400000)));

        const auto run = [&](const std::string& formats, const std::filesystem::path& out) {
            if (!c.obstacle.empty() && !std::filesystem::exists(out / c.obstacle)) {
                std::filesystem::create_directories((out / c.obstacle).parent_path());
                if (c.protectedFile) {
                    WriteFile(out / c.obstacle, "kept");
                    std::filesystem::last_write_time(out / c.obstacle, std::filesystem::file_time_type());
                    std::filesystem::permissions(out / c.obstacle, std::filesystem::perms::owner_read);
                } else {
                    std::filesystem::create_directories(out / c.obstacle);
                }
            }
            std::filesystem::create_directories(dir / "config");
            return RunProgram({"--config", (dir / "config").string(), "--out", out.string(), "--format", formats,
                               "--policy", "overwrite", "--rename", "p", "--digits", "2", "--subfolders", "--keep-tree",
                               "--keep-dates", "--upright", "yes", in.string(), lone.string()},
                              dir.Path());
        };

        const Outcome together = run(list, dir / "together");
        std::vector<std::vector<std::string>> alone;  // per format, its run's lines
        int aloneStatus = 0;
        for (const std::string& format : c.formats) {
            const Outcome one = run(format, dir / "alone");
            alone.push_back(Lines(one.out));
            aloneStatus = std::max(aloneStatus, one.status);
        }
        EXPECT_EQ(together.status, aloneStatus) << together.err;
        EXPECT_EQ(together.status, c.obstacle.empty() ? 0 : 1) << together.err;
        EXPECT_EQ(Snapshot(dir / "together"), Snapshot(dir / "alone"));

        // The lines go source by source, each source's outputs in the order of the list; a
        // reason names the output folder.
        std::string printed = together.out;
        for (std::size_t at; (at = printed.find("/together/")) != std::string::npos;)
            printed.replace(at, 10, "/alone/");
        const std::vector<std::string> lines = Lines(printed);
        ASSERT_EQ(lines.size(), 3 * c.formats.size()) << together.out;
        for (std::size_t source = 0; source < 3; ++source)
            for (std::size_t format = 0; format < c.formats.size(); ++format) {
                ASSERT_EQ(alone[format].size(), 3u);
                EXPECT_EQ(lines[source * c.formats.size() + format], alone[format][source]);
            }
        // The portrait turned upright in every format it was written in.
        for (const std::string& format : c.formats) {
            const std::filesystem::path written = dir / "together" / "2024" / ("p00." + format);
            if (!std::filesystem::is_regular_file(written) || c.obstacle == "2024/p00." + format) continue;
            imageops::TImageView view;
            output::TImageIO io(view);
            io.LoadFromFile(written);
            EXPECT_EQ(view.Bitmap().Width(), 10) << format;
            EXPECT_EQ(view.Bitmap().Height(), 16) << format;
        }
        if (!c.obstacle.empty()) {
            EXPECT_NE(together.out.find(c.obstacle + "\t"), std::string::npos) << together.out;
        }
    }
}
