/*
 * Runs the command-line program against a temporary folder and checks its exit status, its
 * standard output and the files it writes. The fixture fills the folder with input images and a
 * configuration folder, and `Run` points every call at that configuration. Each output row is
 * tab-separated: the written name, the source name, then the action or error. Exit status 0 means
 * every file was handled, 1 means at least one file failed or printing failed, and 2 means a usage
 * or setup error stopped the run before any row was printed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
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

// Creates the parent folders, then saves the buffer through the image writer; a failed ASSERT only
// returns from this helper, so the calling test carries on.
void WriteImage(const std::filesystem::path& path, const imageops::TImageBuffer& image) {
    std::filesystem::create_directories(path.parent_path());
    imageops::TImageView view;
    view.Bitmap() = image;
    output::TImageIO io(view);
    io.SaveToFile(path);
    ASSERT_FALSE(io.Aborting()) << io.AbortReason();
}

// Each test gets a fresh temporary folder, so files written by one test never reach another.
class CliProgramTest : public ::testing::Test {
protected:
    CliProgramTest() {
        std::filesystem::create_directories(m_config);
        // Six images sit directly in "in" and a seventh sits in "in/sub"; the counts of 6 and 7 in
        // later tests come from this split.
        for (int i = 0; i < 5; ++i) WriteImage(m_dir / "in" / ("p" + std::to_string(i) + ".png"), Noise(61, 37 + i, i));
        WriteImage(m_dir / "in" / "q.bmp", Noise(40, 30, 9));
        WriteImage(m_dir / "in" / "sub" / "deep.png", Noise(20, 20, 10));
    }

    // A preset in the configuration folder: resize, contrast, gamma, sharpen and a text mark.
    void WritePreset(const std::string& name) {
        // The preset is two files: the ".filter" record holding default effect parameters, and the
        // companion settings file from PresetFiles::For, which receives both the watermark and the
        // chain section.
        const std::filesystem::path filter = m_config / "Filters" / (name + ".filter");
        std::filesystem::create_directories(filter.parent_path());
        imageops::TEffectParams().SaveToFile(filter);
        filters::ChainSettings chain;
        for (const char* caption : {"Resize*", "Contrast*", "Gamma*", "Sharpen*", "Watermark*"})
            chain.list.Append(caption, true);
        // A resize to 30 makes the output narrower than the 61-pixel sources, which is what the
        // parallel test checks to confirm the chain ran.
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

    // Prepends --config so no run reads a real user configuration; tests that need other --config
    // handling call RunProgram directly.
    Outcome Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--config", m_config.string()});
        return RunProgram(args, m_dir.Path());
    }

    TempDir m_dir;
    // Initialised from m_dir, so it relies on m_dir being declared, and therefore constructed,
    // first.
    std::filesystem::path m_config = m_dir / "config";
};

// With -j 1 and -j 2 the standard output must match exactly, including row order, and every
// written file must match byte for byte.
TEST_F(CliProgramTest, ParallelRunIsByteIdenticalToOneAtATime) {
    WritePreset("Mark");
    const std::string in = (m_dir / "in").string();
    const Outcome one = Run({"--preset", "Mark", "--format", "png", "--out", (m_dir / "j1").string(), "-j", "1", in});
    const Outcome two = Run({"--preset", "Mark", "--format", "png", "--out", (m_dir / "j2").string(), "-j", "2", in});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(one.out, two.out);
    // With --format png the bmp source is written as q.png, as the next check shows.
    EXPECT_NE(one.out.find("p3.png\tp3.png\tSave\n"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("q.png\tq.bmp\tSave\n"), std::string::npos) << one.out;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir / "j1")) {
        ++files;
        EXPECT_EQ(ReadFile(entry.path()), ReadFile(m_dir / "j2" / entry.path().filename())) << entry.path();
    }
    // Six files, because neither --subfolders nor a stored setting brings in "sub/deep.png".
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
    // With numbering from 5, the seven inputs become img005 to img011. For example, 5 gives
    // "img005.tif" and 11 gives "img011.tif".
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
    // Kept so the end of the test can show that no run rewrote Config.ini.
    const std::string before = ReadFile(m_config / "Config.ini");

    // A folder lists its files in directory order, whatever that is: only the names are known.
    const Outcome a = Run({(m_dir / "in").string()});
    ASSERT_EQ(a.status, 0) << a.err;
    for (int n = 5; n <= 11; ++n) {
        // Builds "img00" plus n for n below 10 and "img0" plus n otherwise, so every name has
        // three digits after "img".
        const std::string name = "img0" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".tif";
        EXPECT_NE(a.out.find(name + "\t"), std::string::npos) << name << " in " << a.out;
        EXPECT_TRUE(std::filesystem::exists(stored / name)) << name;
    }
    // deep.png appears only because the stored IncludeSub turns subfolders on.
    EXPECT_NE(a.out.find("\tdeep.png\tSave"), std::string::npos) << a.out;  // subfolders stored on

    // The stored policy skips; the overrides rename, number and reformat.
    const Outcome b = Run({"--digits", "1", "--start", "5", "--format", "tif", (m_dir / "in" / "p0.png").string()});
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(b.out, "img5.tif\tp0.png\tSave\n");
    // With the stored digit count, the name is img005.tif again; it already exists from the first
    // run, and the stored policy skips it.
    const Outcome c = Run({"--start", "5", (m_dir / "in" / "p0.png").string()});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out, "img005.tif\tp0.png\tFile Exists, Skip\n");
    const Outcome d =
        Run({"--rename", "x", "--format", "0", "--out", (m_dir / "d").string(), (m_dir / "in" / "q.bmp").string()});
    EXPECT_EQ(d.out, "x005.jpg\tq.bmp\tSave\n");
    // Byte equality with the earlier copy shows that none of the four runs wrote Config.ini.
    EXPECT_EQ(ReadFile(m_config / "Config.ini"), before);  // only read
}

// A folder argument takes every extension a reader takes, as the window's Add Folder does.
TEST_F(CliProgramTest, FolderArgumentTakesEveryReadableExtension) {
    // Netpbm files are written next to a text file, and only the two images may become rows.
    WriteImage(m_dir / "netpbm" / "a.ppm", Noise(8, 6, 1));
    WriteImage(m_dir / "netpbm" / "b.pgm", Noise(8, 6, 2));
    WriteFile(m_dir / "netpbm" / "notes.txt", "text");
    const Outcome run = Run({"--out", (m_dir / "out").string(), (m_dir / "netpbm").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\ta.ppm\tSave"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\tb.pgm\tSave"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("notes.txt"), std::string::npos) << run.out;
}

// The list file uses CRLF line ends; the broken entry sits between two good images, so the run
// must continue past it.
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
    // The summary goes to standard error and counts 2 written, 0 skipped and 1 failed, which
    // together gives exit status 1.
    EXPECT_NE(first.err.find("2 written, 0 skipped, 1 failed"), std::string::npos) << first.err;

    // The stored policy asks, and there is no terminal to answer on.
    const Outcome asked = Run({"--out", out, (m_dir / "in" / "p1.png").string(), (m_dir / "in" / "p3.png").string()});
    EXPECT_EQ(asked.status, 1);
    EXPECT_NE(asked.out.find("p1.png\tp1.png\tError: " + out + "/p1.png exists and there is no terminal"),
              std::string::npos)
        << asked.out;
    EXPECT_NE(asked.out.find("p3.png\tp3.png\tSave"), std::string::npos);

    // Asking chosen on the command line is refused as a setup error (status 2) before any row is
    // printed.
    const Outcome explicitAsk = Run({"--policy", "ask", "--out", out, (m_dir / "in" / "p1.png").string()});
    EXPECT_EQ(explicitAsk.status, 2);
    EXPECT_NE(explicitAsk.err.find("needs a terminal"), std::string::npos) << explicitAsk.err;
    EXPECT_TRUE(explicitAsk.out.empty());

    const Outcome skipped = Run({"--policy", "skip", "--out", out, (m_dir / "in" / "p1.png").string()});
    EXPECT_EQ(skipped.status, 0);
}

TEST_F(CliProgramTest, UsageAndSetupErrorsExitWithTwo) {
    // The cases are: no arguments, an unknown format, zero jobs, a missing preset and an output
    // folder that cannot be created. Each must exit with 2, print no row and explain itself on
    // standard error.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"--format", "bpg", "a.png"},
                                                 {"-j", "0", "a.png"},
                                                 {"--preset", "Nowhere", "a.png"},
                                                 {"--out", "/proc/no/such/place", "a.png"}}) {
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_TRUE(o.out.empty());
        EXPECT_FALSE(o.err.empty());
    }
    // Called without --config, so help needs no configuration folder.
    const Outcome help = RunProgram({"--help"}, m_dir.Path());
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--config", "--preset", "--out", "--format", "--policy", "--rename", "--digits",
                               "--start", "--subfolders", "-j N", "Exit status"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// Count of lines and of files in a folder, for the tests below.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Counts regular files only, so subfolders and links in the folder are not counted.
int FilesIn(const std::filesystem::path& folder) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file();
    return files;
}

// A pipe no one writes to, a device that never ends: among the images, each is an error row
// that says what it is, and the run goes on; as a list file, the run does not start. Neither
// is waited on nor read.
TEST_F(CliProgramTest, PipesAndDevicesInPlaceOfFilesAreRefusedAtOnce) {
    // A named pipe inside the input folder, a named pipe given as an argument, and a link to an
    // endless device; the 60-second limit passed to RunProgram bounds the run if it ever blocked
    // on one of them.
    const std::filesystem::path in = m_dir / "in", out = m_dir / "out";
    ASSERT_EQ(::mkfifo((in / "pipe.png").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((m_dir / "given.jpg").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", m_dir / "zero.bmp");
    const Outcome o = RunProgram({"--config", m_config.string(), "--out", out.string(), "--policy", "overwrite",
                                  in.string(), (m_dir / "given.jpg").string(), (m_dir / "zero.bmp").string()},
                                 m_dir.Path(), std::chrono::seconds(60));
    EXPECT_EQ(o.status, 1) << o.err;
    for (const char* row : {"pipe.png\tpipe.png\tError: Cannot open file \"",
                            "given.jpg\tgiven.jpg\tError: ", "zero.bmp\tzero.bmp\tError: "})
        EXPECT_NE(o.out.find(row), std::string::npos) << row << " in " << o.out;
    EXPECT_NE(o.out.find(". It is a pipe, not a file\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(". It is a device, not a file\n"), std::string::npos) << o.out;
    // Six written files: the six images in "in" besides the pipe, while "sub" is not scanned.
    EXPECT_EQ(FilesIn(out), 6);

    // The same kind of pipe given as the list file stops the whole run with status 2 instead of
    // producing one error row.
    ASSERT_EQ(::mkfifo((m_dir / "list.mvsl").c_str(), 0644), 0);
    const Outcome list =
        RunProgram({"--config", m_config.string(), "--out", out.string(), (m_dir / "list.mvsl").string()}, m_dir.Path(),
                   std::chrono::seconds(60));
    EXPECT_EQ(list.status, 2);
    EXPECT_NE(list.err.find("list.mvsl: it is a pipe, not a file"), std::string::npos) << list.err;
}

// "photerra-cli ... | head -1" and a standard output on a full disk: every file is still
// converted, the failure is said once on standard error, and the exit status is not 0.
TEST_F(CliProgramTest, StandardOutputThatCannotBeWrittenStopsOnlyThePrinting) {
    // A pipe whose read end is closed and /dev/full are two kinds of standard output that fail on
    // every write.
    for (const bool closedPipe : {true, false}) {
        SCOPED_TRACE(closedPipe ? "closed pipe" : "full disk");
        const std::filesystem::path out = m_dir / (closedPipe ? "piped" : "full");
        int stdoutFd = -1;
        if (closedPipe) {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            ::close(ends[0]);  // the reader has gone, as head does after its line
            stdoutFd = ends[1];
        } else {
            stdoutFd = ::open("/dev/full", O_WRONLY);
            ASSERT_GE(stdoutFd, 0);
        }
        const std::filesystem::path err = m_dir / "stderr";
        // The parent closes its copy of the descriptor after starting the child, so the child
        // holds the only write end of the pipe.
        const pid_t pid = StartProgramOn(
            {"--config", m_config.string(), "--out", out.string(), "--subfolders", "-j", "2", (m_dir / "in").string()},
            stdoutFd, err);
        ::close(stdoutFd);
        const int status = WaitWithin(pid, std::chrono::seconds(120));
        // Exiting normally rather than by a signal shows that writing to a pipe with no reader did
        // not end the process.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        // Seven files, because --subfolders adds sub/deep.png to the six top-level images.
        EXPECT_EQ(FilesIn(out), 7);
        const std::string said = ReadFile(err);
        EXPECT_NE(said.find("standard output cannot be written"), std::string::npos) << said;
        EXPECT_NE(said.find("7 written, 0 skipped, 0 failed"), std::string::npos) << said;
    }
}

// A link to a folder outside the tree is not followed, and an output folder inside the input
// is not read back as input on the next run.
TEST_F(CliProgramTest, FolderScansStayInTheirTreeAndSkipTheOutputFolder) {
    // far.png is reachable only through the directory link, so its absence shows the link was not
    // followed.
    WriteImage(m_dir / "elsewhere" / "far.png", Noise(9, 9, 3));
    std::filesystem::create_directory_symlink(m_dir / "elsewhere", m_dir / "in" / "linked");
    const std::string in = (m_dir / "in").string(), out = (m_dir / "in" / "converted").string();
    // The second run sees the "converted" folder that the first run created inside "in", yet must
    // still print exactly seven rows.
    for (int run = 0; run < 2; ++run) {
        const Outcome o = Run({"--subfolders", "--format", "png", "--policy", "overwrite", "--out", out, in});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(Lines(o.out), 7) << "run " << run << ":\n" << o.out;
        EXPECT_EQ(o.out.find("far.png"), std::string::npos) << o.out;
    }
}

// Control characters in names would break the tab-separated lines and reach the terminal raw.
TEST_F(CliProgramTest, NamesWithControlCharactersStayOneLineEach) {
    // The names hold a tab, a newline, an escape sequence and a backslash, and each becomes a
    // single escaped row.
    const std::filesystem::path odd = m_dir / "odd";
    for (const std::string name : {"a\tb.png", "c\nd.png", "e\x1b[2Jf.png", "g\\h.png"})
        WriteImage(odd / name, Noise(5, 5, 1));
    const Outcome o = Run({"--format", "png", "--out", (m_dir / "out").string(), odd.string()});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Lines(o.out), 4) << o.out;
    // Tab, newline and escape are printed as \t, \n and \e, and a backslash is doubled, so the
    // rows stay tab-separated.
    for (const char* line : {"a\\tb.png\ta\\tb.png\tSave\n", "c\\nd.png\tc\\nd.png\tSave\n",
                             "e\\e[2Jf.png\te\\e[2Jf.png\tSave\n", "g\\\\h.png\tg\\\\h.png\tSave\n"})
        EXPECT_NE(o.out.find(line), std::string::npos) << line << " in " << o.out;
}

// A configuration or output folder named wrongly stops the run with what is wrong with it.
TEST_F(CliProgramTest, FolderOptionsThatNameNoFolder) {
    // A plain file that the second and third cases name in place of a folder.
    WriteFile(m_dir / "a-file", "x");
    const std::string image = (m_dir / "in" / "p0.png").string();
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // A missing configuration folder, a file given as the configuration folder, and a file given
    // as the output folder; each ends with status 2 and prints nothing on standard output.
    for (const Case& c : {Case{{"--config", (m_dir / "no-such").string(), image}, "no-such does not exist"},
                          Case{{"--config", (m_dir / "a-file").string(), image}, "a-file is not a folder"},
                          Case{{"--config", m_config.string(), "--out", (m_dir / "a-file").string(), image},
                               "a-file is a file, not a folder"}}) {
        const Outcome o = RunProgram(c.args, m_dir.Path());
        EXPECT_EQ(o.status, 2) << c.says;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_TRUE(o.out.empty()) << o.out;
    }
}

// A preset's settings file cut short, and a preset whose record is missing from a Filters
// folder that has its settings file, are named on standard error before the run.
TEST_F(CliProgramTest, CutOrIncompletePresetsAreNamed) {
    WritePreset("Mark");
    const std::filesystem::path config = m_config / "Filters" / "Mark.Config";
    const std::string text = ReadFile(config);
    // Keeps the text up to two characters past the last '=', so the file ends partway through its
    // final line.
    WriteFile(config, text.substr(0, text.rfind('=') + 2));
    const std::string image = (m_dir / "in" / "p0.png").string(), out = (m_dir / "out").string();
    const Outcome cut = Run({"--preset", "Mark", "--out", out, image});
    // A cut settings file does not stop the run: the status is still 0, and the damage is reported
    // on standard error.
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_NE(cut.err.find("Mark.Config\" ends in the middle of a line"), std::string::npos) << cut.err;

    // Default.Config is left without its Default.filter record, and without --preset the default
    // preset is the one looked up.
    std::filesystem::remove(m_config / "Filters" / "Mark.filter");
    std::filesystem::rename(config, m_config / "Filters" / "Default.Config");
    const Outcome bundled = Run({"--policy", "overwrite", "--out", out, image});
    EXPECT_EQ(bundled.status, 0) << bundled.err;
    EXPECT_NE(
        bundled.err.find("there is no " + (m_config / "Filters" / "Default.filter").string() + ": the bundled preset "),
        std::string::npos)
        << bundled.err;
}

// Relative entries of a list are found beside the list, wherever the program is started.
TEST_F(CliProgramTest, ListEntriesAreTakenFromTheListsFolder) {
    std::filesystem::create_directories(m_dir / "lists");
    // One relative path goes up from the list's folder, one path is absolute, and one bare name
    // refers to the copy of q.bmp beside the list; the run starts in m_dir, where neither relative
    // entry exists.
    WriteFile(m_dir / "lists" / "rel.mvsl", "../in/p0.png\r\n" + (m_dir / "in" / "p1.png").string() + "\r\nq.bmp\r\n");
    std::filesystem::copy_file(m_dir / "in" / "q.bmp", m_dir / "lists" / "q.bmp");
    const Outcome o = Run({"--out", (m_dir / "out").string(), (m_dir / "lists" / "rel.mvsl").string()});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_EQ(Lines(o.out), 3) << o.out;
    // Three written files show that all three entries were resolved against the list's own folder.
    EXPECT_EQ(FilesIn(m_dir / "out"), 3);
}
}  // namespace
