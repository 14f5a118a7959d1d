/*
 * Keeps a run's per-file result rows in one vector, each with an id that only grows, so the vector
 * stays sorted by id after any erase or clear. The run finds its row by id with a binary search.
 * The window's commands pass a row index, and RowAt turns an index outside the log into a null row
 * so those commands do nothing. A file on disk is deleted only when its row's status says the run
 * wrote it.
 */
#include "output/message_log.h"

#include <algorithm>
#include <system_error>

namespace output {
namespace {

void DeleteWrittenFile(const LogRow& row) {
    // Using the error_code overload means a file that is already gone or cannot be removed does
    // not throw, and the caller still removes the row.
    std::error_code ignored;
    if (row.WroteFile()) std::filesystem::remove(row.path, ignored);
}

}  // namespace

std::string StatusName(LogStatus status) {
    switch (status) {
        case LogStatus::Processing:
            return "Processing";
        case LogStatus::Save:
            return "Save";
        case LogStatus::Overwrite:
            return "Overwrite";
        case LogStatus::Skip:
            return "Skip";
        case LogStatus::FileExistsSkip:
            return "File Exists, Skip";
        case LogStatus::Error:
            return "Error";
    }
    // Reached only by a value outside the enumerators, such as an integer cast to LogStatus, which
    // gets an empty name.
    return {};
}

std::string LogRow::StatusText() const {
    if (status == LogStatus::Processing) return StatusName(status) + "...";
    if (status == LogStatus::Error) return StatusName(status) + ": " + reason;
    return StatusName(status);
}

std::uint64_t MessageLog::Append(const std::filesystem::path& source, const std::filesystem::path& output,
                                 const std::string& name) {
    LogRow row;
    // Ids start at 1 and go up by one for each row, so the vector stays in id order. SetStatus
    // relies on that order.
    row.id = m_nextId++;
    row.outputName = name.empty() ? output.filename().string() : name;
    row.sourceName = source.filename().string();
    row.path = output;
    m_rows.push_back(std::move(row));
    return m_rows.back().id;
}

void MessageLog::SetStatus(std::uint64_t id, LogStatus status, std::string reason, std::string detail) {
    // The binary search needs ids in ascending order. Example: after row 3 is deleted from rows
    // 1..4, SetStatus(3) lands on row 4, the ids differ, and nothing changes.
    const auto row = std::lower_bound(m_rows.begin(), m_rows.end(), id,
                                      [](const LogRow& r, std::uint64_t wanted) { return r.id < wanted; });
    if (row == m_rows.end() || row->id != id) return;
    row->status = status;
    row->reason = std::move(reason);
    row->detail = std::move(detail);
}

const LogRow* MessageLog::RowAt(int index) const {
    if (index < 0 || index >= static_cast<int>(m_rows.size())) return nullptr;
    return &m_rows[static_cast<std::size_t>(index)];
}

void MessageLog::OpenFile(int index, DesktopShell& shell) const {
    if (const LogRow* row = RowAt(index)) shell.OpenFile(row->path);
}

void MessageLog::OpenFolder(int index, const std::filesystem::path& outputFolder, DesktopShell& shell) const {
    if (const LogRow* row = RowAt(index))
        shell.ShowInFileManager(row->path);
    else
        shell.OpenFolder(outputFolder);
}

void MessageLog::DeleteFile(int index) {
    const LogRow* row = RowAt(index);
    if (!row) return;
    DeleteWrittenFile(*row);
    // RowAt has already confirmed the index is inside the vector, so this erase is in range.
    m_rows.erase(m_rows.begin() + index);
}

void MessageLog::DeleteAll() {
    for (const LogRow& row : m_rows) DeleteWrittenFile(row);
    m_rows.clear();
}

}  // namespace output
