#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace output {

enum class LogStatus { Processing, Save, Overwrite, Skip, FileExistsSkip, Error };

// A status in one word or phrase: "Processing", "Save", "Overwrite", "Skip", "File Exists, Skip",
// "Error".
std::string StatusName(LogStatus status);

// One file of a run: what it was to be written as, from which source, and how it went.
struct LogRow {
    std::uint64_t id = 0;        // stable while the row lives, unlike its index
    std::string outputName;      // first column: the output file's name
    std::string sourceName;      // second column: the source file's name
    std::filesystem::path path;  // the full path the run writes the row's file to
    LogStatus status = LogStatus::Processing;
    std::string reason;  // why, for LogStatus::Error
    // What the run did to the picture besides the chain, for a log that asks ("turned upright
    // (orientation 6); converted to sRGB from Adobe RGB (1998)"); empty when nothing.
    std::string detail = {};
    // The time the file's work took (reading, the chain, writing); 0 for a file settled
    // without it (skipped, refused).
    std::chrono::microseconds elapsed{0};

    // The third column: "Processing...", "Save", "Overwrite", "Skip", "File Exists, Skip",
    // or "Error: " followed by the reason.
    std::string StatusText() const;
    // Only a row the run wrote ("Save", "Overwrite") owns its file; a skipped row names a file
    // that was there before the run.
    bool WroteFile() const { return status == LogStatus::Save || status == LogStatus::Overwrite; }
};

// How the log's window hands a file to the desktop; the window implements it.
class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    // Opens a file with the program associated with its type.
    virtual void OpenFile(const std::filesystem::path& file) = 0;
    // Opens a file-manager window of a folder.
    virtual void OpenFolder(const std::filesystem::path& folder) = 0;
    // Opens a file-manager window with the file selected.
    virtual void ShowInFileManager(const std::filesystem::path& file) = 0;
};

inline constexpr std::string_view kDeleteAllQuestion = "Do you want to delete all files?";
inline constexpr std::string_view kDeleteAllTitle = "Delete All Files";

// The per-file results of the last run. The run appends rows and sets their statuses by id;
// the window's commands work on a row index, where an index outside the log means no
// selection and does nothing.
class MessageLog {
public:
    const std::vector<LogRow>& Rows() const { return m_rows; }
    bool Empty() const { return m_rows.empty(); }
    void Clear() { m_rows.clear(); }

    // A new row "Processing..." for a source and the path its result goes to, shown by `name`
    // (the output's path below the output folder when the run keeps the folder tree), by default
    // the file name.
    std::uint64_t Append(const std::filesystem::path& source, const std::filesystem::path& output,
                         const std::string& name = {});
    // With the row's detail (LogRow::detail). No effect on a row that has been removed meanwhile.
    void SetStatus(std::uint64_t id, LogStatus status, std::string reason = {}, std::string detail = {});

    // "Open File" and a double click.
    void OpenFile(int index, DesktopShell& shell) const;
    // "Open Folder": the row's file selected in the file manager, or with no row the output
    // folder the run was given.
    void OpenFolder(int index, const std::filesystem::path& outputFolder, DesktopShell& shell) const;
    // "Delete File": deletes the row's file when the run wrote it, and removes the row either
    // way; a file that cannot be deleted is passed over silently.
    void DeleteFile(int index);
    // "Delete All", once kDeleteAllQuestion has been answered OK (it is not asked on an empty
    // log): deletes every file the run wrote, first row to last, and empties the log.
    void DeleteAll();

private:
    const LogRow* RowAt(int index) const;

    std::vector<LogRow> m_rows;  // ids increase along the vector
    std::uint64_t m_nextId = 1;
};

}  // namespace output
