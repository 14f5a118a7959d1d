/*
 * Builds batch jobs from the window's state and runs them. MakeJob combines the caller's job
 * source with the folder, the selected row, the program options and the format settings.
 * CheckButtonClick passes that job to PlanBatch and shows the result in a TPlanForm. StartRun
 * hands it to RunBatch with callbacks that fill the log page, ask before overwriting, pump the
 * event loop and poll for a cancel, and then reports the counts.
 */
#include <QCoreApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <optional>
#include <unordered_map>

#include "app/photo_options.h"
#include "app/run_options.h"
#include "base/ui/prompt.h"
#include "output/batch_engine.h"
#include "output/batch_plan.h"
#include "output/ui/message_log_page.h"
#include "output/ui/output_form.h"
#include "output/ui/plan_form.h"

namespace output {
namespace {

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The counts of the run, so a run where files failed never reads as plain success.
QString SummaryText(const BatchSummary& summary) {
    // For example, 8 written, 1 skipped and 1 failed reads "Done: 8 written, 1 skipped, 1 failed."
    QString text = QStringLiteral("Done: %1 written, %2 skipped, %3 failed.")
                       .arg(summary.written)
                       .arg(summary.skipped)
                       .arg(summary.failed);
    if (summary.cancelled)
        text += QStringLiteral("\nThe run was cancelled; %1 of the files were not processed.").arg(summary.notStarted);
    return text;
}

}  // namespace

BatchJob TOutputForm::MakeJob(const std::filesystem::path& folder) const {
    BatchJob job;
    // The source fills in first, and the fields below are set after it, so it cannot override the
    // folder, row, options or format.
    if (m_fillJob) m_fillJob(job);
    job.outputFolder = folder;
    job.formatRow = SelectedRow();
    job.options = app::ProgramRunOptions();
    job.photo = app::ProgramPhotoOptions();
    job.format = m_io->Params;
    job.workers = 1;  // the window's events run between files, on this thread
    return job;
}

void TOutputForm::CheckButtonClick() {
    // The folder is not checked here, so the plan can show what a run into a missing folder would
    // do.
    const BatchJob job = MakeJob(m_edit1->text().toStdString());
    std::vector<PlannedFile> plan;
    try {
        plan = PlanBatch(job);
    } catch (const std::exception& error) {
        base::ShowException(this, QString::fromStdString(error.what()));
        return;
    }
    TPlanForm(plan, job, this).exec();
}

void TOutputForm::StartRun(const std::filesystem::path& folder) {
    const BatchJob job = MakeJob(folder);

    SetRunning(true);
    m_pageControl1->setCurrentWidget(m_logPage);
    m_logPage->Clear();

    const int count = static_cast<int>(job.sources.size());
    int finished = 0;
    std::unordered_map<int, std::uint64_t> rows;  // image-list entry to log row
    BatchCallbacks callbacks;
    callbacks.rowAdded = [&](int index, const LogRow& row) {
        rows[index] = m_logPage->AddRow(row.sourceName, row.path, row.outputName);
        // Reports a 1-based file number: adding the third of 10 files, with 2 finished, shows 3, 2
        // and 10.
        m_logPage->SetFileProgress(index + 1, finished, count);
    };
    callbacks.rowStatus = [&](int index, const LogRow& row) {
        m_logPage->SetRowStatus(rows[index], row.status, row.reason, row.detail);
        m_logPage->ScrollDown();
        // finished counts up before it is shown, so the last status reads count of count.
        m_logPage->SetFileProgress(index + 1, ++finished, count);
    };
    callbacks.progress = [this](int percent) { m_logPage->SetProgress(percent); };
    // Yes to All and No to All answer every later question of this run.
    std::optional<bool> answerForAll;
    callbacks.askOverwrite = [this, &answerForAll](const std::filesystem::path& target) {
        if (answerForAll) return *answerForAll;
        const QMessageBox::StandardButton answer = base::CurrentPrompter().Message(
            this, Text(kOverwriteTitle), QString::fromStdString(target.string()) + Text(kOverwriteQuestion),
            QMessageBox::Warning,
            QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::Cancel);
        if (answer == QMessageBox::YesToAll || answer == QMessageBox::NoToAll)
            answerForAll = answer == QMessageBox::YesToAll;
        // Cancel (also Esc or closing the box) keeps this file and stops the run after it.
        if (answer == QMessageBox::Cancel) StopRun();
        // No, No to All and Cancel all keep the existing file.
        return answer == QMessageBox::Yes || answer == QMessageBox::YesToAll;
    };
    // Lets clicks reach Button1Click during RunBatch; that is how a cancel gets in.
    callbacks.pumpEvents = [] { QCoreApplication::processEvents(); };
    callbacks.cancelRequested = [this] { return !m_runFlag; };
    std::optional<BatchSummary> summary;
    try {
        // The callbacks hold the locals above by reference, so they are valid only while this call
        // is running.
        summary = RunBatch(job, callbacks);
    } catch (const std::exception& error) {
        base::ShowException(this, QString::fromStdString(error.what()));
    }
    // Runs whether RunBatch returned or threw, so the controls are always unlocked again.
    SetRunning(false);
    if (!summary) return;
    // With no failures there is a plain notice; otherwise the user is offered a jump to the first
    // failed row.
    if (summary->failed == 0) {
        base::CurrentPrompter().Message(this, "OK", SummaryText(*summary), QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    const QString offer = SummaryText(*summary) + QStringLiteral("\n\nShow the files that failed in the log?");
    if (base::CurrentPrompter().Message(this, "OK", offer, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) ==
        QMessageBox::Yes)
        m_logPage->ShowFirstFailure();
}

}  // namespace output
