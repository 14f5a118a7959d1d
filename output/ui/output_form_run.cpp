#include <QCoreApplication>
#include <QTabWidget>
#include <unordered_map>

#include "app/run_options.h"
#include "base/ui/prompt.h"
#include "output/batch_engine.h"
#include "output/ui/message_log_page.h"
#include "output/ui/output_form.h"

namespace output {

void TOutputForm::StartRun(const std::filesystem::path& folder) {
    BatchJob job;
    if (m_fillJob) m_fillJob(job);
    job.outputFolder = folder;
    job.formatRow = SelectedRow();
    job.options = app::ProgramRunOptions();
    job.format = m_io->Params;
    job.workers = 1;  // the window's events run between files, on this thread

    SetRunning(true);
    m_pageControl1->setCurrentWidget(m_logPage);
    m_logPage->Clear();

    std::unordered_map<int, std::uint64_t> rows;  // image-list entry to log row
    BatchCallbacks callbacks;
    callbacks.rowAdded = [&](int index, const LogRow& row) {
        rows[index] = m_logPage->AddRow(row.sourceName, row.path);
    };
    callbacks.rowStatus = [&](int index, const LogRow& row) {
        m_logPage->SetRowStatus(rows[index], row.status, row.reason);
        m_logPage->ScrollDown();
    };
    callbacks.progress = [this](int percent) { m_logPage->SetProgress(percent); };
    callbacks.askOverwrite = [this](const std::filesystem::path& target) {
        const QString question = QString::fromStdString(target.string()) +
                                 QString::fromUtf8(kOverwriteQuestion.data(), qsizetype(kOverwriteQuestion.size()));
        return base::CurrentPrompter().Message(
                   this, QString::fromUtf8(kOverwriteTitle.data(), qsizetype(kOverwriteTitle.size())), question,
                   QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    callbacks.pumpEvents = [] { QCoreApplication::processEvents(); };
    callbacks.cancelRequested = [this] { return !m_runFlag; };
    try {
        RunBatch(job, callbacks);
    } catch (const std::exception& error) {
        base::ShowException(this, QString::fromStdString(error.what()));
    }
    SetRunning(false);
    base::CurrentPrompter().Message(this, "OK", "Done", QMessageBox::Warning, QMessageBox::Ok);
}

}  // namespace output
