#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <thread>

#include "base/atomic_write.h"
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

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

void WriteImage(const fs::path& path, const imageops::TImageBuffer& image) {
    imageops::TImageView view;
    view.Bitmap() = image;
    output::TImageIO io(view);
    io.SaveToFile(path);
    ASSERT_FALSE(io.Aborting()) << io.AbortReason();
}

std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
}

void Restore(const fs::path& folder, const std::map<std::string, std::string>& files) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& [name, bytes] : files) WriteFile(folder / name, bytes);
}

int RunsWanted() {
    const char* runs = std::getenv("PHOTERRA_KILL_RUNS");
    return runs && *runs ? std::atoi(runs) : 8;
}

// A run killed at any moment leaves in the output folder only the files that were there
// before, unchanged or wholly replaced, and files exactly as an uninterrupted run writes
// them: never a truncated one, never a temporary under an image's name.
// PHOTERRA_KILL_RUNS sets the number of kills for a longer soak.
TEST(InterruptedRun, SigkillAtRandomMomentsLeavesOnlyWholeFiles) {
    TempDir dir;
    const fs::path in = dir / "in", out = dir / "out", reference = dir / "reference";
    fs::create_directories(in);
    fs::create_directories(dir / "config");
    WriteImage(in / "a.png", Noise(900, 600, 1));
    WriteImage(in / "b.jpg", Noise(1000, 760, 2));
    WriteImage(in / "c.bmp", Noise(600, 520, 3));
    WriteImage(in / "d.tif", Noise(760, 600, 4));
    WriteImage(in / "e.pcx", Noise(520, 400, 5));
    // Row 0 keeps each source's format, so every writer above is interrupted in turn.
    const std::vector<std::string> args{
        "--config", (dir / "config").string(), "--format", "0", "--policy", "overwrite", "-j", "1", "--out"};
    const auto runInto = [&](const fs::path& folder) {
        std::vector<std::string> a = args;
        a.push_back(folder.string());
        a.push_back(in.string());
        return a;
    };

    fs::create_directories(reference);
    fs::create_directories(dir / "empty");
    const auto timed = [&](const std::vector<std::string>& a) {
        const Clock::time_point began = Clock::now();
        const int status = Wait(StartProgram(a));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began);
    };
    // The kills fall between the end of the start-up (a run without files) and the end of a
    // whole run, where the files are written.
    std::vector<std::string> idle = runInto(dir / "empty");
    idle.back() = (dir / "empty").string();
    const auto startUp = timed(idle);
    const auto whole = timed(runInto(reference));
    const std::map<std::string, std::string> written = Contents(reference);
    ASSERT_EQ(written.size(), 5u);

    // An unrelated file and an older a.png that the run replaces.
    std::map<std::string, std::string> before{{"notes.txt", "kept as it is"}};
    WriteImage(dir / "old.png", Noise(50, 40, 9));
    before["a.png"] = ReadFile(dir / "old.png");

    std::mt19937 random(20261213);
    std::uniform_int_distribution<long long> delay(startUp.count() * 9 / 10, whole.count() * 21 / 20);
    int filesChecked = 0, wholeNew = 0, leftovers = 0, cutShort = 0;
    const int runs = RunsWanted();
    for (int run = 0; run < runs; ++run) {
        Restore(out, before);
        const pid_t pid = StartProgram(runInto(out));
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        Wait(pid);
        const int newBefore = wholeNew;
        for (const auto& [name, bytes] : Contents(out)) {
            ++filesChecked;
            if (base::IsTemporaryName(name)) {
                ++leftovers;
                continue;
            }
            const auto old = before.find(name);
            const auto fresh = written.find(name);
            const bool asBefore = old != before.end() && old->second == bytes;
            const bool asWritten = fresh != written.end() && fresh->second == bytes;
            EXPECT_TRUE(asBefore || asWritten) << "run " << run << ": " << name << " (" << bytes.size() << " bytes)";
            wholeNew += asWritten;
        }
        for (const auto& [name, bytes] : before) EXPECT_TRUE(fs::exists(out / name)) << "run " << run << ": " << name;
        cutShort += wholeNew - newBefore < static_cast<int>(written.size());
    }
    std::cout << "[ kills    ] " << runs << " runs (" << cutShort << " before their last file), " << filesChecked
              << " files checked, " << wholeNew << " complete new files, " << leftovers
              << " hidden temporaries left; start-up " << startUp.count() / 1000 << " ms, whole run "
              << whole.count() / 1000 << " ms\n";

    // The next run completes the folder. A temporary this program's killed writer left long
    // ago goes; a user's file that merely looks like some program's temporary stays.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
    WriteFile(out / "left", "half a file");
    struct stat left {};
    ASSERT_EQ(::stat((out / "left").c_str(), &left), 0);
    const fs::path stale = out / base::TemporaryNameFor(left.st_ino);
    fs::rename(out / "left", stale);
    fs::last_write_time(stale, longAgo);
    const fs::path lookalike = out / ".b.jpg.Ab12Cd.part";
    WriteFile(lookalike, "a user's file");
    fs::last_write_time(lookalike, longAgo);
    ASSERT_EQ(Wait(StartProgram(runInto(out))), 0);
    EXPECT_FALSE(fs::exists(stale));
    std::map<std::string, std::string> expected = written;
    expected["notes.txt"] = before["notes.txt"];
    expected[lookalike.filename().string()] = "a user's file";
    std::map<std::string, std::string> after = Contents(out);
    // Fresh temporaries of the killed runs above are not stale yet.
    std::erase_if(after, [](const auto& file) { return base::IsTemporaryName(file.first); });
    EXPECT_EQ(after, expected);
}

// Whether the process has its own handler for the signal yet (its SigCgt mask).
bool Catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Ctrl-C does not wait for the file in progress, which here would take many seconds: the run
// stops within about a second, writes nothing for that file, and says so.
TEST(InterruptedRun, CtrlCStopsTheFileInProgressWithinAboutASecond) {
    TempDir dir;
    const fs::path config = dir / "config", out = dir / "out";
    fs::create_directories(dir / "in");
    fs::create_directories(out);
    WriteImage(dir / "in" / "big.bmp", Noise(3000, 2000, 1));
    const fs::path filter = config / "Filters" / "Slow.filter";
    fs::create_directories(filter.parent_path());
    imageops::TEffectParams().SaveToFile(filter);
    filters::ChainSettings chain;
    for (const char* caption : {"EdgeDetect", "Blur*", "Sharpen*", "Equalize*"}) chain.list.Append(caption, true);
    chain.params.blur = 100;
    chain.params.Sharpen1 = 50;
    chain.params.Sharpen2 = 3;
    filters::WatermarkSettings().Save(filters::PresetFiles::For(filter).config);
    filters::WriteChainSection(filters::PresetFiles::For(filter).config, chain);

    const pid_t pid = StartProgram({"--config", config.string(), "--preset", "Slow", "--format", "0", "--policy",
                                    "overwrite", "-j", "1", "--out", out.string(), (dir / "in" / "big.bmp").string()},
                                   dir / "stdout", dir / "stderr");
    const Clock::time_point began = Clock::now();
    while (!Catches(pid, SIGINT) && Clock::now() - began < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // well into the file
    const Clock::time_point interrupted = Clock::now();
    ::kill(pid, SIGINT);
    const int status = Wait(pid);
    const auto took = Clock::now() - interrupted;
    std::cout << "[ stopped  ] " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
              << " ms after Ctrl-C\n";
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(ReadFile(dir / "stdout"), "big.bmp\tbig.bmp\tError: Stopped before the file was written\n");
    EXPECT_NE(ReadFile(dir / "stderr").find("stopped with 1 cut short and 0 not started"), std::string::npos)
        << ReadFile(dir / "stderr");
    EXPECT_TRUE(fs::is_empty(out));
}

}  // namespace
