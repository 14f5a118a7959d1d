#include "damaged_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "output/image_io.h"
#include "run_program.h"
#include "test_support.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;

// Each settings file damaged in each way: the program still runs its batch with the defaults
// for what it could not read, names that file on its error output, and changes none of the
// settings files. A truncated effect record may still read as a shorter valid file. A pipe or a
// device in place of a file is refused at once, never waited on or read without end.
TEST(DamagedSettings, CommandLineRunsWithDefaultsAndTouchesNothing) {
    int cases = 0, failedStarts = 0;
    for (const std::string& file : SettingsFiles()) {
        for (const Damage damage : kEveryDamage) {
            if (damage == Damage::Unreadable && ::geteuid() == 0) continue;  // root reads everything
            SCOPED_TRACE(file + " " + DamageName(damage));
            TempDir dir;
            const fs::path config = dir / "config", out = dir / "out";
            fs::create_directories(out);
            WriteSettings(config, out);
            imageops::TImageView view;
            view.Bitmap() = Noise(20, 10, 1);
            output::TImageIO io(view);
            io.SaveToFile(dir / "in.png");
            DamageFile(config / file, damage);
            const auto before = Snapshot(config);

            ++cases;
            // The output folder is given: a damaged Config.ini would send the run to the default one.
            const Outcome o = RunProgram({"--config", config.string(), "--out", out.string(), "--policy", "overwrite",
                                          (dir / "in.png").string()},
                                         dir.Path(), std::chrono::seconds(60));
            failedStarts += o.status != 0;
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_EQ(Snapshot(config), before);
            // The stored format (PNG) when Config.ini could be read, the source's own otherwise.
            EXPECT_TRUE(fs::exists(out / "in.png")) << o.out << o.err;
            if (file == "Format.dat" || file == "Config.ini") {
                EXPECT_NE(o.err.find("default"), std::string::npos) << o.err;
            }
            const bool mayPassUnnoticed = damage == Damage::Truncated && file == "Filters/Default.filter";
            const bool garbageRecord = damage == Damage::Garbage && file == "Filters/Default.filter";
            if (!mayPassUnnoticed && !garbageRecord) {
                EXPECT_NE(o.err.find(fs::path(file).filename().string()), std::string::npos) << o.err;
            }
            if (damage == Damage::Unreadable) fs::permissions(config / file, fs::perms::owner_all);
        }
    }
    std::cout << "[ damaged  ] " << cases << " damaged settings cases, " << failedStarts << " failed starts\n";
}

}  // namespace
