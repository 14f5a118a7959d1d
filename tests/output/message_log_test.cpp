/*
 * Tests MessageLog, the list of rows a batch run leaves behind. Each row pairs a source path with
 * the output path it was written to and has a status. Append returns an id, and SetStatus uses
 * that id rather than a position. DeleteFile, OpenFile and OpenFolder pick a row by index, and -1
 * means no selection. Opening and showing files go through a DesktopShell that the caller passes
 * in, so a test can record them instead of starting programs.
 */
#include "output/message_log.h"

#include <gtest/gtest.h>

#include "test_support.h"

using output::LogStatus;
using output::MessageLog;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Keeps every call as text in the order it arrives, so a test can check the sequence with one
// string comparison.
struct RecordingShell : output::DesktopShell {
    void OpenFile(const std::filesystem::path& file) override { calls += "open " + file.string() + ";"; }
    void OpenFolder(const std::filesystem::path& folder) override { calls += "folder " + folder.string() + ";"; }
    void ShowInFileManager(const std::filesystem::path& file) override { calls += "show " + file.string() + ";"; }
    std::string calls;
};

// One row per status, each with an existing file of its own in dir.
MessageLog LogOfEveryStatus(const TempDir& dir) {
    // Every row gets the reason "disk full", but the expected texts show it only after the Error
    // status.
    MessageLog log;
    const std::pair<const char*, LogStatus> rows[] = {
        {"saved.jpg", LogStatus::Save},   {"over.jpg", LogStatus::Overwrite},
        {"skip.jpg", LogStatus::Skip},    {"exists.jpg", LogStatus::FileExistsSkip},
        {"failed.jpg", LogStatus::Error}, {"busy.jpg", LogStatus::Processing},
    };
    for (const auto& [name, status] : rows) {
        // Each output file really exists, so the delete tests can see which files a call removes
        // and which it leaves.
        WriteFile(dir / name, "x");
        // Append hands back the row's id, and the status is set through that id, the way a running
        // batch would set it.
        log.SetStatus(log.Append(std::string("/src/") + name, dir / name), status, "disk full");
    }
    return log;
}

}  // namespace

TEST(MessageLog, RowsShowNamesAndStatusTexts) {
    TempDir dir;
    const MessageLog log = LogOfEveryStatus(dir);
    std::string texts;
    // Both name columns show only the file name: the "/src/" folder and the temporary folder do
    // not appear.
    for (const auto& row : log.Rows()) texts += row.outputName + "|" + row.sourceName + "|" + row.StatusText() + ";";
    EXPECT_EQ(texts,
              "saved.jpg|saved.jpg|Save;over.jpg|over.jpg|Overwrite;skip.jpg|skip.jpg|Skip;"
              "exists.jpg|exists.jpg|File Exists, Skip;failed.jpg|failed.jpg|Error: disk full;"
              "busy.jpg|busy.jpg|Processing...;");
}

TEST(MessageLog, DeleteFileRemovesOnlyWhatTheRunWrote) {
    TempDir dir;
    MessageLog log = LogOfEveryStatus(dir);
    // Each call deletes row 0, so the later rows move up one by one. All six rows go, but only the
    // files of the Save and Overwrite rows are removed from disk.
    for (int i = 0; i < 6; ++i) log.DeleteFile(0);
    EXPECT_TRUE(log.Empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "saved.jpg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "over.jpg"));
    for (const char* kept : {"skip.jpg", "exists.jpg", "failed.jpg", "busy.jpg"})
        EXPECT_TRUE(std::filesystem::exists(dir / kept)) << kept;
    // The log is empty now, so index 0 names no row.
    log.DeleteFile(0);  // no selection: nothing happens
}

TEST(MessageLog, DeleteAllUsesEachRowsOwnPath) {
    TempDir dir;
    MessageLog log = LogOfEveryStatus(dir);
    // A run into a folder other than the held output folder: the row keeps where it wrote.
    std::filesystem::create_directory(dir / "elsewhere");
    WriteFile(dir / "elsewhere" / "b.png", "x");
    WriteFile(dir / "b.png", "x");
    // This row's path points into "elsewhere", and a file of the same name in dir must survive to
    // show that the row's own path was used.
    log.SetStatus(log.Append("/src/b.png", dir / "elsewhere" / "b.png"), LogStatus::Save);
    // The file was never written, so DeleteAll must get past a missing file and still clear the
    // row.
    log.SetStatus(log.Append("/src/gone.png", dir / "gone.png"), LogStatus::Save);  // already deleted by hand
    log.DeleteAll();
    EXPECT_TRUE(log.Empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere" / "b.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "b.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "skip.jpg"));
}

TEST(MessageLog, StatusesFollowRowsNotIndexes) {
    MessageLog log;
    const auto first = log.Append("/s/a.png", "/o/a.png");
    const auto second = log.Append("/s/b.png", "/o/b.png");
    log.DeleteFile(0);
    // The first row was deleted at index 0, so its id must match no row. The remaining row keeps
    // its own id after moving up to index 0.
    log.SetStatus(first, LogStatus::Save);  // removed meanwhile: no row may change
    log.SetStatus(second, LogStatus::Overwrite);
    ASSERT_EQ(log.Rows().size(), 1u);
    EXPECT_EQ(log.Rows()[0].StatusText(), "Overwrite");
    log.Clear();
    const auto third = log.Append("/s/c.png", "/o/c.png");
    // After Clear, an id from before must not reach the new row, even though that row now sits at
    // the same index.
    log.SetStatus(second, LogStatus::Skip);  // an id of the last run
    EXPECT_NE(third, second);
    // A freshly appended row still shows its starting status, so the stale id changed nothing.
    EXPECT_EQ(log.Rows()[0].StatusText(), "Processing...");
}

TEST(MessageLog, OpenAndShowGoThroughTheShell) {
    MessageLog log;
    log.Append("/s/a.png", "/o/a.png");
    RecordingShell shell;
    // -1 means nothing is selected, and the expected calls show that OpenFile then asks the shell
    // for nothing. With row 0 selected, OpenFolder shows that row's file; with -1 or an index past
    // the end, it opens the given folder.
    log.OpenFile(-1, shell);
    log.OpenFile(0, shell);
    log.OpenFolder(0, "/field/", shell);
    log.OpenFolder(-1, "/field/", shell);
    log.OpenFolder(5, "/field/", shell);
    EXPECT_EQ(shell.calls, "open /o/a.png;show /o/a.png;folder /field/;folder /field/;");
}
