#include "output/batch_engine.h"

#include <algorithm>
#include <deque>
#include <future>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "app/output_name.h"
#include "base/atomic_write.h"
#include "filters/chain_applier.h"
#include "output/format_catalogue.h"
#include "output/image_io.h"

namespace output {
namespace {

struct FileResult {
    LogStatus status;
    std::string reason;
};

// Stands in when the caller gave no raster: a chain that draws text fails that file.
class NoTextRaster final : public filters::TextRaster {
public:
    std::vector<std::string> Families() const override { return {}; }
    filters::TextPlanes Draw(const filters::TextRequest&, imageops::TRGB) const override {
        throw std::runtime_error("This run cannot draw text");
    }
};

// Load, the chain, one layer, write. Every failure becomes the file's error row.
FileResult ProcessFile(const BatchJob& job, const std::string& source, const std::filesystem::path& target,
                       LogStatus onSuccess, const imageops::ProgressFn& progress) {
    static const NoTextRaster kNoRaster;
    try {
        imageops::TImageView view;
        view.Proc().EffectParams = job.chain.effects;
        TImageIO io(view);
        io.LoadFromFile(source);
        if (io.Aborting()) return {LogStatus::Error, io.AbortReason()};
        io.Params.Assign(job.format);
        view.Proc().OnProgress = progress;
        io.OnProgress = progress;
        filters::WatermarkSettings watermark = job.chain.watermark;
        const filters::TextRaster& raster = job.chain.raster ? *job.chain.raster : kNoRaster;
        filters::ApplyChain(view, {job.chain.list, job.chain.params, watermark, raster});
        while (view.LayersCount() > 1) view.LayersMerge(0, 1, true);
        view.SetLayersCurrent(0);
        io.SaveToFile(target);
        if (io.Aborting()) return {LogStatus::Error, io.AbortReason()};
        return {onSuccess, {}};
    } catch (const std::bad_alloc&) {
        return {LogStatus::Error, "Not enough memory for \"" + source + "\""};
    } catch (const std::exception& error) {
        return {LogStatus::Error, error.what()};
    } catch (...) {
        return {LogStatus::Error, "Unknown failure"};
    }
}

// A path as the file system resolves it, so two spellings of one file compare equal.
std::filesystem::path Identity(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    return error ? std::filesystem::absolute(path).lexically_normal() : resolved;
}

// One entry between its row being added and its status being reported.
struct Entry {
    int index = 0;
    LogRow row;
    std::filesystem::path source, target;  // identities
    std::optional<FileResult> result;      // settled without running, or run inline
    std::future<FileResult> running;

    FileResult Wait() {
        if (!result) result = running.get();
        return *result;
    }
};

// Whether a later entry must wait for an earlier one to finish before it may look at the
// output file or read its source: one writes what the other reads or writes.
bool DependsOn(const Entry& later, const Entry& earlier) {
    return earlier.target == later.target || earlier.target == later.source || earlier.source == later.target;
}

class Run {
public:
    Run(const BatchJob& job, const BatchCallbacks& callbacks)
        : m_job(job), m_callbacks(callbacks), m_workers(std::max(1, job.workers)) {}

    BatchSummary Go() {
        app::RunningNumber number(m_job.options.startNumber);
        const int count = static_cast<int>(m_job.sources.size());
        for (int i = 0; i < count; ++i) {
            Start(i, number.Value());
            if (m_workers == 1) Report(0);
            Pump();
            number.Next();
            if (m_callbacks.cancelRequested && m_callbacks.cancelRequested()) {
                m_summary.cancelled = true;
                m_summary.notStarted = count - i - 1;
                break;
            }
        }
        Report(0);
        return m_summary;
    }

private:
    void Pump() const {
        if (m_callbacks.pumpEvents) m_callbacks.pumpEvents();
    }

    void Start(int index, std::int64_t runningNumber) {
        const std::string& source = m_job.sources[static_cast<std::size_t>(index)];
        const std::string name =
            app::OutputName(m_job.options, source, WrittenExtension(m_job.formatRow), runningNumber);
        Entry entry;
        entry.index = index;
        entry.row.outputName = name;
        entry.row.sourceName = std::filesystem::path(source).filename().string();
        entry.row.path = OutputPath(m_job.outputFolder, name);
        entry.row.status = LogStatus::Processing;
        if (m_callbacks.rowAdded) m_callbacks.rowAdded(index, entry.row);
        Pump();

        entry.source = Identity(source);
        entry.target = Identity(entry.row.path);
        WaitForDependencies(entry);
        // Room for one more file in progress.
        Report(static_cast<std::size_t>(m_workers - 1));

        const std::optional<LogStatus> onSuccess = Settle(entry);
        if (!onSuccess) {
            // Settled without running: skipped, or the question could not be answered.
        } else if (m_workers == 1) {
            entry.result = ProcessFile(m_job, source, entry.row.path, *onSuccess, m_callbacks.progress);
        } else {
            try {
                entry.running = std::async(std::launch::async, ProcessFile, std::cref(m_job), std::cref(source),
                                           entry.row.path, *onSuccess, imageops::ProgressFn{});
            } catch (const std::system_error&) {
                entry.result = ProcessFile(m_job, source, entry.row.path, *onSuccess, {});
            }
        }
        m_pending.push_back(std::move(entry));
    }

    // Reports every pending entry up to the last one this entry depends on.
    void WaitForDependencies(const Entry& entry) {
        std::size_t keep = m_pending.size();
        for (std::size_t k = m_pending.size(); k-- > 0;)
            if (DependsOn(entry, m_pending[k])) {
                keep = m_pending.size() - k - 1;
                break;
            }
        Report(keep);
    }

    // The existing-file test: the status a write will have, or nothing when the entry is
    // settled here (its result then set).
    std::optional<LogStatus> Settle(Entry& entry) {
        std::error_code error;
        if (!std::filesystem::exists(entry.row.path, error)) return LogStatus::Save;
        switch (m_job.options.existingFilePolicy) {
            case app::ExistingFilePolicy::Prompt:
                try {
                    if (m_callbacks.askOverwrite && m_callbacks.askOverwrite(entry.row.path))
                        return LogStatus::Overwrite;
                    entry.result = FileResult{LogStatus::Skip, {}};
                } catch (const std::exception& refused) {
                    entry.result = FileResult{LogStatus::Error, refused.what()};
                }
                return std::nullopt;
            case app::ExistingFilePolicy::Overwrite:
                return LogStatus::Overwrite;
            case app::ExistingFilePolicy::Skip:
                entry.result = FileResult{LogStatus::FileExistsSkip, {}};
                return std::nullopt;
        }
        return LogStatus::Save;
    }

    // Reports pending entries in list order until at most `keep` remain.
    void Report(std::size_t keep) {
        while (m_pending.size() > keep) {
            Entry& entry = m_pending.front();
            const FileResult result = entry.Wait();
            entry.row.status = result.status;
            entry.row.reason = result.reason;
            switch (result.status) {
                case LogStatus::Save:
                case LogStatus::Overwrite:
                    ++m_summary.written;
                    break;
                case LogStatus::Skip:
                case LogStatus::FileExistsSkip:
                    ++m_summary.skipped;
                    break;
                case LogStatus::Processing:
                case LogStatus::Error:
                    ++m_summary.failed;
                    break;
            }
            if (m_callbacks.rowStatus) m_callbacks.rowStatus(entry.index, entry.row);
            m_pending.pop_front();
            ++m_reported;
            if (m_workers > 1 && m_callbacks.progress)
                m_callbacks.progress(
                    static_cast<int>(100LL * m_reported / std::max<std::size_t>(1, m_job.sources.size())));
        }
    }

    const BatchJob& m_job;
    const BatchCallbacks& m_callbacks;
    const int m_workers;
    std::deque<Entry> m_pending;  // list order
    std::size_t m_reported = 0;
    BatchSummary m_summary;
};

}  // namespace

std::filesystem::path OutputPath(const std::filesystem::path& folder, const std::string& outputName) {
    return folder / outputName;
}

BatchSummary RunBatch(const BatchJob& job, const BatchCallbacks& callbacks) {
    std::error_code error;
    if (!std::filesystem::is_directory(job.outputFolder, error))
        throw std::runtime_error("The output folder does not exist");
    // What an earlier run that was killed mid-write left behind.
    base::RemoveStaleTemporaries(job.outputFolder);
    return Run(job, callbacks).Go();
}

std::vector<std::string> SerialTextRaster::Families() const {
    const std::lock_guard lock(m_mutex);
    return m_inner.Families();
}

filters::TextPlanes SerialTextRaster::Draw(const filters::TextRequest& request, imageops::TRGB ink) const {
    const std::lock_guard lock(m_mutex);
    return m_inner.Draw(request, ink);
}

}  // namespace output
