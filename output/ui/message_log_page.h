#pragma once

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "output/message_log.h"

class QProgressBar;
class QToolButton;
class QTreeWidget;

namespace output {

// The "Message Log" page of the output window: the per-file results of the last run (output
// name, source name, status, and what was done to the picture besides the chain), the
// commands that open or delete their files, and the run's progress bar.
class MessageLogPage final : public QWidget {
    Q_OBJECT
public:
    explicit MessageLogPage(QWidget* parent = nullptr);
    ~MessageLogPage() override;

    const MessageLog& Log() const { return m_log; }
    // A row "Processing..." at the end of the list.
    std::uint64_t AddRow(const std::filesystem::path& source, const std::filesystem::path& output,
                         const std::string& name = {});
    // `detail` fills the fourth column: what the run did to the picture besides the chain.
    void SetRowStatus(std::uint64_t id, LogStatus status, const std::string& reason = {},
                      const std::string& detail = {});
    // Empties the log and sets the progress bar to 0.
    void Clear();
    // Moves the list down by a few pixels, so the newest rows come into view.
    void ScrollDown();
    void SetProgress(int percent);
    // The run's place in the list: "File n of N" over a bar of the files finished.
    void SetFileProgress(int fileNumber, int finished, int count);
    // Selects the first row whose file failed and brings it into view; false when none did.
    bool ShowFirstFailure();

    // The selected row, or -1.
    int SelectedRow() const;
    // "Open Folder": the selected row's file in the file manager, or with none the folder.
    void OpenFolder(const std::filesystem::path& folder);
    // The four buttons and the list's double click.
    void SetCommandsEnabled(bool enabled);
    // Replaces the desktop (tests); the caller keeps ownership, nullptr restores the real one.
    void SetDesktopShell(DesktopShell* shell);

signals:
    void OpenFolderClicked();

private:
    void SpeedButton2Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void ListView2DblClick();
    void ResizeColumns();

    MessageLog m_log;
    std::unique_ptr<DesktopShell> m_realShell;
    DesktopShell* m_shell;
    QList<QToolButton*> m_buttons;
    bool m_commandsEnabled = true;
    QTreeWidget* m_listView2;
    QProgressBar* m_progressBar1;
    QProgressBar* m_fileProgress;
};

}  // namespace output
