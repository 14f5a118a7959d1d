#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>

#include "output/image_io.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace imageops {
class TImageBuffer;
}
namespace preview {
class ImageViewWidget;
}

namespace output {

class DesktopShell;
class MessageLogPage;
struct BatchJob;

// Output Settings: the output format with its save parameters, the output folder, the start
// button of a run and the log of its results. Lives from start-up to exit; each closing
// stores the selected format row in Config.ini and the format settings in Format.dat.
class TOutputForm final : public QDialog {
    Q_OBJECT
public:
    explicit TOutputForm(QWidget* parent = nullptr);
    ~TOutputForm() override;

    // The image the format settings dialog previews (a copy of the main window's before view).
    void SetPreviewImage(const imageops::TImageBuffer& image);
    // Fills what the window does not own into a run's job: the image list and the chain.
    void SetJobSource(std::function<void(BatchJob& job)> fill) { m_fillJob = std::move(fill); }
    // Shows the Options dialog.
    void SetOptionsOpener(std::function<void()> open) { m_openOptions = std::move(open); }
    // Replaces the desktop the log's commands use (tests); nullptr restores the real one.
    void SetDesktopShell(DesktopShell* shell);

    // The selected catalogue row, or -1.
    int SelectedRow() const;
    const TIOParams& FormatSettings() const { return m_io->Params; }
    bool Running() const { return m_running; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void SpeedButton1Click();
    void SpeedButton13Click();
    void SpeedButton9Click();
    void Button5Click();
    void Button1Click();
    // "Check": the plan of a run with the window's settings, in a table.
    void CheckButtonClick();
    // The job a run into folder would do, with the list, chain and settings of this moment.
    BatchJob MakeJob(const std::filesystem::path& folder) const;
    // Runs the image list through the chain into folder, driving the log and the progress
    // bar; returns when the run has ended or was cancelled.
    void StartRun(const std::filesystem::path& folder);
    // "Cancel": the run stops after its current file.
    void StopRun();
    void SetRunning(bool running);
    // The rows of the format list, with columns wide enough for their texts.
    void BuildCatalogue();
    void SetupOutputFolder();
    void SelectRow(int row);
    // Writes Format (and with the folder, ImageDir) to section Config of Config.ini.
    void StoreFormatRow(bool withFolder);

    QTabWidget* m_pageControl1;
    QTreeWidget* m_listView1;
    QToolButton* m_speedButton1;
    preview::ImageViewWidget* m_imageView1;
    MessageLogPage* m_logPage;
    QLineEdit* m_edit1;
    QToolButton* m_speedButton13;
    QToolButton* m_speedButton9;
    QPushButton* m_button5;
    QPushButton* m_button1;
    QPushButton* m_checkButton;
    QPushButton* m_closeButton;
    std::unique_ptr<TImageIO> m_io;  // owns the format settings record

    std::function<void(BatchJob&)> m_fillJob;
    std::function<void()> m_openOptions;
    // Format.dat could not be read at creation: it is kept for the user to mend until the
    // settings are changed here, rather than replaced by the defaults at the next close.
    bool m_keepFormatFile = false;
    bool m_running = false;
    bool m_runFlag = false;  // cleared by "Cancel"; the run stops within about a second
};

}  // namespace output
