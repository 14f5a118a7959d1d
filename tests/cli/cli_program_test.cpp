#include <gtest/gtest.h>

#include <filesystem>

#include "base/ini_file.h"
#include "filters/preset_files.h"
#include "filters/watermark_settings.h"
#include "imageops/effect_params.h"
#include "output/image_io.h"
#include "run_program.h"
#include "test_support.h"

using testing_support::Noise;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

void WriteImage(const std::filesystem::path& path, const imageops::TImageBuffer& image) {
    std::filesystem::create_directories(path.parent_path());
    imageops::TImageView view;
    view.Bitmap() = image;
    output::TImageIO io(view);
    io.SaveToFile(path);
    ASSERT_FALSE(io.Aborting()) << io.AbortReason();
}

class CliProgramTest : public ::testing::Test {
protected:
    CliProgramTest() {
        for (int i = 0; i < 5; ++i) WriteImage(m_dir / "in" / ("p" + std::to_string(i) + ".png"), Noise(61, 37 + i, i));
        WriteImage(m_dir / "in" / "q.bmp", Noise(40, 30, 9));
        WriteImage(m_dir / "in" / "sub" / "deep.png", Noise(20, 20, 10));
    }

    // A preset in the configuration folder: resize, contrast, gamma, sharpen and a text mark.
    void WritePreset(const std::string& name) {
        const std::filesystem::path filter = m_config / "Filters" / (name + ".filter");
        std::filesystem::create_directories(filter.parent_path());
        imageops::TEffectParams().SaveToFile(filter);
        filters::ChainSettings chain;
        for (const char* caption : {"Resize*", "Contrast*", "Gamma*", "Sharpen*", "Watermark*"})
            chain.list.Append(caption, true);
        chain.params.resizeWidth = 30;
        chain.params.resample = 5;
        chain.params.contrast = 20;
        chain.params.Gamma = 12;
        chain.params.Sharpen1 = 10;
        chain.params.Sharpen2 = 1;
        filters::WatermarkSettings mark;
        mark.textEnabled = true;
        mark.text = "Photerra";
        mark.fontSize = "6";
        mark.Save(filters::PresetFiles::For(filter).config);
        filters::WriteChainSection(filters::PresetFiles::For(filter).config, chain);
    }

    Outcome Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--config", m_config.string()});
        return RunProgram(args, m_dir.Path());
    }

    TempDir m_dir;
    std::filesystem::path m_config = m_dir / "config";
};

TEST_F(CliProgramTest, ParallelRunIsByteIdenticalToOneAtATime) {
    WritePreset("Mark");
    const std::string in = (m_dir / "in").string();
    const Outcome one = Run({"--preset", "Mark", "--format", "png", "--out", (m_dir / "j1").string(), "-j", "1", in});
    const Outcome two = Run({"--preset", "Mark", "--format", "png", "--out", (m_dir / "j2").string(), "-j", "2", in});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(one.out, two.out);
    EXPECT_NE(one.out.find("p3.png\tp3.png\tSave\n"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("q.png\tq.bmp\tSave\n"), std::string::npos) << one.out;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir / "j1")) {
        ++files;
        EXPECT_EQ(ReadFile(entry.path()), ReadFile(m_dir / "j2" / entry.path().filename())) << entry.path();
    }
    EXPECT_EQ(files, 6);

    imageops::TImageView view;
    output::TImageIO io(view);
    io.LoadFromFile(m_dir / "j1" / "p0.png");
    EXPECT_LT(view.Bitmap().Width(), 61);  // the preset's chain ran (the mark may widen the 30)
}

// The stored run options, format row and output folder apply unless an option overrides them.
TEST_F(CliProgramTest, StoredSettingsAndOverrides) {
    const std::filesystem::path stored = m_dir / "stored";
    std::filesystem::create_directories(stored);
    std::filesystem::create_directories(m_config);
    base::IniFile ini(m_config / "Config.ini");
    ini.WriteStrings("Config", {{"RenameIndex", "1"},
                                {"RenameStr", "img"},
                                {"RenameNumCount", "2"},
                                {"RenameNumStart", "5"},
                                {"Format", "7"},
                                {"ImageDir", stored.string()},
                                {"IncludeSub", "1"},
                                {"SaveIndex", "2"}});
    ini.WriteString("Other", "ImageDir", stored.string());
    const std::string before = ReadFile(m_config / "Config.ini");

    // A folder lists its files in directory order, whatever that is: only the names are known.
    const Outcome a = Run({(m_dir / "in").string()});
    ASSERT_EQ(a.status, 0) << a.err;
    for (int n = 5; n <= 11; ++n) {
        const std::string name = "img0" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".tif";
        EXPECT_NE(a.out.find(name + "\t"), std::string::npos) << name << " in " << a.out;
        EXPECT_TRUE(std::filesystem::exists(stored / name)) << name;
    }
    EXPECT_NE(a.out.find("\tdeep.png\tSave"), std::string::npos) << a.out;  // subfolders stored on

    // The stored policy skips; the overrides rename, number and reformat.
    const Outcome b = Run({"--digits", "1", "--start", "5", "--format", "tif", (m_dir / "in" / "p0.png").string()});
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.out, "img5.tif\tp0.png\tSave\n");
    const Outcome c = Run({"--start", "5", (m_dir / "in" / "p0.png").string()});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out, "img005.tif\tp0.png\tFile Exists, Skip\n");
    const Outcome d =
        Run({"--rename", "x", "--format", "0", "--out", (m_dir / "d").string(), (m_dir / "in" / "q.bmp").string()});
    EXPECT_EQ(d.out, "x005.jpg\tq.bmp\tSave\n");
    EXPECT_EQ(ReadFile(m_config / "Config.ini"), before);  // only read
}

TEST_F(CliProgramTest, FailedFilesAndTheExistingFileQuestion) {
    WriteFile(m_dir / "bad" / "broken.png", "not an image");
    const std::string out = (m_dir / "out").string();
    const std::filesystem::path list = m_dir / "list.mvsl";
    WriteFile(list, (m_dir / "in" / "p1.png").string() + "\r\n" + (m_dir / "bad" / "broken.png").string() + "\r\n" +
                        (m_dir / "in" / "p2.png").string() + "\r\n");

    const Outcome first = Run({"--out", out, list.string()});
    EXPECT_EQ(first.status, 1);
    EXPECT_NE(first.out.find("broken.png\tbroken.png\tError: "), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("p2.png\tp2.png\tSave"), std::string::npos) << first.out;
    EXPECT_NE(first.err.find("2 written, 0 skipped, 1 failed"), std::string::npos) << first.err;

    // The stored policy asks, and there is no terminal to answer on.
    const Outcome asked = Run({"--out", out, (m_dir / "in" / "p1.png").string(), (m_dir / "in" / "p3.png").string()});
    EXPECT_EQ(asked.status, 1);
    EXPECT_NE(asked.out.find("p1.png\tp1.png\tError: " + out + "/p1.png exists and there is no terminal"),
              std::string::npos)
        << asked.out;
    EXPECT_NE(asked.out.find("p3.png\tp3.png\tSave"), std::string::npos);

    const Outcome explicitAsk = Run({"--policy", "ask", "--out", out, (m_dir / "in" / "p1.png").string()});
    EXPECT_EQ(explicitAsk.status, 2);
    EXPECT_NE(explicitAsk.err.find("needs a terminal"), std::string::npos) << explicitAsk.err;
    EXPECT_TRUE(explicitAsk.out.empty());

    const Outcome skipped = Run({"--policy", "skip", "--out", out, (m_dir / "in" / "p1.png").string()});
    EXPECT_EQ(skipped.status, 0);
}

TEST_F(CliProgramTest, UsageAndSetupErrorsExitWithTwo) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"--format", "webp", "a.png"},
                                                 {"-j", "0", "a.png"},
                                                 {"--preset", "Nowhere", "a.png"},
                                                 {"--out", "/proc/no/such/place", "a.png"}}) {
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_TRUE(o.out.empty());
        EXPECT_FALSE(o.err.empty());
    }
    const Outcome help = RunProgram({"--help"}, m_dir.Path());
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--config", "--preset", "--out", "--format", "--policy", "--rename", "--digits",
                               "--start", "--subfolders", "-j N", "Exit status"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace
