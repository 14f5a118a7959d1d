#include "output/batch_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "app/output_name.h"
#include "base/atomic_write.h"
#include "filters/chain_applier.h"
#include "imageops/row_bands.h"
#include "output/batch_files.h"
#include "output/format_catalogue.h"
#include "output/image_io.h"
#include "output/memory_budget.h"

namespace output {
namespace {

using Clock = std::chrono::steady_clock;
// How often the calling thread looks for a cancel, and lets events run, while files are in
// progress.
constexpr auto kPollInterval = std::chrono::milliseconds(50);
// How long files in progress may go on after a cancel: a small file still completes.
constexpr auto kStopGrace = std::chrono::milliseconds(500);

struct FileResult {
    LogStatus status;
    std::string reason;
    bool stopped = false;
    std::chrono::microseconds elapsed{0};
};

FileResult Stopped() { return {LogStatus::Error, std::string(kStoppedText), true}; }

// Stands in when the caller gave no raster: a chain that draws text fails that file.
class NoTextRaster final : public filters::TextRaster {
public:
    std::vector<std::string> Families() const override { return {}; }
    filters::TextPlanes Draw(const filters::TextRequest&, imageops::TRGB) const override {
        throw std::runtime_error("This run cannot draw text");
    }
};

// What one file's work needs from the run.
struct FileWork {
    const BatchJob& job;
    const std::string& source;
    std::filesystem::path target;
    LogStatus onSuccess;            // Save writes only where no file is; Overwrite replaces
    imageops::ProgressFn progress;  // of the chain and the write; may be empty
    const std::atomic<bool>& stop;  // set by the run: the file is to stop where it is
    std::function<void()> poll;     // for work on the calling thread: notices a cancel
    MemoryBudget& budget;
};

// A kept folder tree's subfolders of the output folder, made when a file is about to be
// written to them (so a skipped or failed file leaves no empty folder); why not, or empty.
std::string MakeFolderOf(const std::filesystem::path& target) {
    std::error_code error, ignored;
    const std::filesystem::path folder = target.parent_path();
    if (std::filesystem::is_directory(folder, ignored)) return {};
    std::filesystem::create_directories(folder, error);
    // Another file in progress may have made it meanwhile.
    if (std::filesystem::is_directory(folder, ignored)) return {};
    return "Cannot create the folder \"" + folder.string() + "\"" + (error ? ": " + error.message() : std::string());
}

// Load, the chain, one layer, write. Every failure becomes the file's error row.
FileResult ProcessFile(const FileWork& work) {
    static const NoTextRaster kNoRaster;
    const imageops::StopWatch watch(work.stop, work.poll);
    std::error_code noSize;
    const std::uintmax_t fileBytes = std::filesystem::file_size(work.source, noSize);
    FileMemory memory(work.budget, noSize ? 0 : fileBytes, work.stop);
    const imageops::SizeApproval approval([&memory](std::int64_t w, std::int64_t h) { memory.Approve(w, h); });
    const auto failed = [&work](std::string reason) {
        return work.stop.load() ? Stopped() : FileResult{LogStatus::Error, std::move(reason)};
    };
    try {
        imageops::TImageView view;
        view.Proc().EffectParams = work.job.chain.effects;
        TImageIO io(view);
        io.Upright = work.job.photo.turnUpright;
        io.OnProgress = [](int) { imageops::CheckStop(); };
        memory.SetMayWait(true);
        io.LoadFromFile(work.source);
        memory.SetMayWait(false);
        if (io.Aborting()) return failed(io.AbortReason());
        // Taken before the write: the output may replace its own source.
        std::error_code dateError;
        const auto sourceDate = std::filesystem::last_write_time(work.source, dateError);
        io.Params.Assign(work.job.format);
        const imageops::ProgressFn progress = [&work](int percent) {
            imageops::CheckStop();
            if (work.progress) work.progress(percent);
        };
        view.Proc().OnProgress = progress;
        io.OnProgress = progress;
        filters::WatermarkSettings watermark = work.job.chain.watermark;
        const filters::TextRaster& raster = work.job.chain.raster ? *work.job.chain.raster : kNoRaster;
        filters::ApplyChain(view, {work.job.chain.list, work.job.chain.params, watermark, raster});
        while (view.LayersCount() > 1) view.LayersMerge(0, 1, true);
        view.SetLayersCurrent(0);
        if (std::string made = MakeFolderOf(work.target); !made.empty()) return failed(std::move(made));
        io.SaveToFile(work.target, work.onSuccess == LogStatus::Overwrite ? base::Placement::Replace
                                                                          : base::Placement::KeepExisting);
        if (io.Aborting()) return failed(io.AbortReason());
        if (work.job.photo.keepFileDates) {
            if (!dateError) std::filesystem::last_write_time(work.target, sourceDate, dateError);
            if (dateError)
                return {LogStatus::Error, "The file was written, but it could not get the date of \"" + work.source +
                                              "\" (" + dateError.message() + ")"};
        }
        return {work.onSuccess, {}};
    } catch (const TargetExistsError&) {
        // The name was free when the file started; what took it meanwhile is kept.
        return {LogStatus::FileExistsSkip, {}};
    } catch (const std::bad_alloc&) {
        return failed("Not enough memory for \"" + work.source + "\"");
    } catch (const std::exception& error) {
        return failed(error.what());
    } catch (...) {
        return failed("Unknown failure");
    }
}

FileResult TimedProcessFile(const FileWork& work) {
    const Clock::time_point start = Clock::now();
    FileResult result = ProcessFile(work);
    result.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    return result;
}

// One entry between its row being added and its status being reported.
struct Entry {
    int index = 0;
    LogRow row;
    std::filesystem::path source, target;         // identities
    std::optional<FileKey> sourceKey, targetKey;  // the files, where they exist
    std::optional<FileResult> result;             // settled without running, or run inline
    std::future<FileResult> running;
};

// Whether a later entry must wait for an earlier one to finish before it may look at the
// output file or read its source: one writes what the other reads or writes.
bool DependsOn(const Entry& later, const Entry& earlier) {
    return earlier.target == later.target || earlier.target == later.source || earlier.source == later.target ||
           SameFile(earlier.targetKey, later.targetKey) || SameFile(earlier.targetKey, later.sourceKey) ||
           SameFile(earlier.sourceKey, later.targetKey);
}

std::uint64_t BudgetOf(const BatchJob& job) {
    const std::uint64_t bytes = job.memoryLimit ? job.memoryLimit : AvailableMemory();
    return bytes ? bytes : std::numeric_limits<std::uint64_t>::max();  // nothing known: no budget
}

class Run {
public:
    Run(const BatchJob& job, const BatchCallbacks& callbacks)
        : m_job(job),
          m_callbacks(callbacks),
          m_workers(std::max(1, job.workers)),
          m_budget(BudgetOf(job)),
          m_lastRead(LastReaders(job.sources)) {}

    // Left early (a callback threw): files still in progress stop before they are waited for.
    ~Run() { m_stop = true; }

    BatchSummary Go() {
        app::RunningNumber number(m_job.options.startNumber);
        const int count = static_cast<int>(m_job.sources.size());
        for (int i = 0; i < count; ++i) {
            Start(i, number.Value());
            if (m_workers == 1) Report(0);
            Pump();
            number.Next();
            NoticeCancel();
            if (m_cancelled) {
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

    // A cancel gives the files in progress a grace period, then sets the flag they watch.
    void NoticeCancel() {
        if (!m_cancelled && m_callbacks.cancelRequested && m_callbacks.cancelRequested()) {
            m_cancelled = true;
            m_stopAt = Clock::now() + kStopGrace;
        }
        if (m_cancelled && Clock::now() >= m_stopAt) m_stop = true;
    }

    // On the calling thread while files are in progress, as often as the work allows.
    void Poll() {
        const Clock::time_point now = Clock::now();
        if (now - m_lastPoll < kPollInterval) return;
        m_lastPoll = now;
        {
            // What the events run on this thread (a window's own pictures) is no part of the
            // file in progress: it neither stops with it nor counts against its memory.
            static const std::atomic<bool> kNever{false};
            const imageops::StopWatch outsideTheFile(kNever);
            const imageops::SizeApproval unbudgeted([](std::int64_t, std::int64_t) {});
            Pump();
        }
        NoticeCancel();
    }

    void Start(int index, std::int64_t runningNumber) {
        const std::string& source = m_job.sources[static_cast<std::size_t>(index)];
        BatchTarget target = TargetOf(m_job, static_cast<std::size_t>(index), runningNumber, m_job.formatRow);
        Entry entry;
        entry.index = index;
        entry.row.outputName = std::move(target.name);
        entry.row.sourceName = std::filesystem::path(source).filename().string();
        entry.row.path = std::move(target.path);
        entry.row.status = LogStatus::Processing;
        if (m_callbacks.rowAdded) m_callbacks.rowAdded(index, entry.row);
        Pump();

        entry.source = Identity(source);
        entry.target = Identity(entry.row.path);
        entry.sourceKey = KeyOf(source);
        entry.targetKey = KeyOf(entry.row.path);
        WaitForDependencies(entry);
        // Room for one more file in progress.
        Report(static_cast<std::size_t>(m_workers - 1));

        const std::optional<LogStatus> onSuccess = m_cancelled ? std::nullopt : Settle(entry);
        if (!onSuccess) {
            // Settled without running: skipped, refused, or cancelled while it waited.
            if (!entry.result) entry.result = Stopped();
        } else {
            FileWork work{m_job, source, entry.row.path, *onSuccess, {}, m_stop, {}, m_budget};
            if (m_workers == 1) {
                work.progress = m_callbacks.progress;
                work.poll = [this] { Poll(); };
                entry.result = TimedProcessFile(work);
            } else {
                try {
                    entry.running = std::async(std::launch::async, TimedProcessFile, work);
                } catch (const std::system_error&) {
                    work.poll = [this] { Poll(); };
                    entry.result = TimedProcessFile(work);
                }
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

    // Refuses to replace the existing output file (setting the entry's result) when it is a
    // source this run has not read yet, or write-protected.
    bool Refuses(Entry& entry) const {
        std::string reason = ReplaceRefusal(entry.row.path, m_lastRead, entry.index);
        if (reason.empty()) return false;
        entry.result = FileResult{LogStatus::Error, std::move(reason)};
        return true;
    }

    // The existing-file test: the status a write will have, or nothing when the entry is
    // settled here (its result then set).
    std::optional<LogStatus> Settle(Entry& entry) {
        std::error_code error;
        if (!std::filesystem::exists(entry.row.path, error)) return LogStatus::Save;
        switch (m_job.options.existingFilePolicy) {
            case app::ExistingFilePolicy::Prompt:
                if (Refuses(entry)) return std::nullopt;
                try {
                    if (m_callbacks.askOverwrite && m_callbacks.askOverwrite(entry.row.path))
                        return LogStatus::Overwrite;
                    entry.result = FileResult{LogStatus::Skip, {}};
                } catch (const std::exception& refused) {
                    entry.result = FileResult{LogStatus::Error, refused.what()};
                }
                return std::nullopt;
            case app::ExistingFilePolicy::Overwrite:
                if (Refuses(entry)) return std::nullopt;
                return LogStatus::Overwrite;
            case app::ExistingFilePolicy::Skip:
                entry.result = FileResult{LogStatus::FileExistsSkip, {}};
                return std::nullopt;
        }
        return LogStatus::Save;
    }

    FileResult Wait(Entry& entry) {
        if (!entry.result) {
            while (entry.running.wait_for(kPollInterval) != std::future_status::ready) Poll();
            entry.result = entry.running.get();
        }
        return *entry.result;
    }

    // Reports pending entries in list order until at most `keep` remain.
    void Report(std::size_t keep) {
        while (m_pending.size() > keep) {
            Entry& entry = m_pending.front();
            const FileResult result = Wait(entry);
            entry.row.status = result.status;
            entry.row.reason = result.reason;
            entry.row.elapsed = result.elapsed;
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
                    ++(result.stopped ? m_summary.stopped : m_summary.failed);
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
    // What the files in progress use; they end before m_pending is gone.
    MemoryBudget m_budget;
    std::atomic<bool> m_stop{false};
    const std::map<FileKey, int> m_lastRead;  // each source file: the last entry that reads it
    std::deque<Entry> m_pending;              // list order
    std::size_t m_reported = 0;
    BatchSummary m_summary;
    bool m_cancelled = false;
    Clock::time_point m_stopAt;
    Clock::time_point m_lastPoll;
};

// For the length of a run, the operations inside each file get the cores that the files in
// progress at once leave over; the count before the run comes back after it.
class OperationThreads {
public:
    explicit OperationThreads(int filesAtOnce) : m_saved(imageops::WorkerThreads()) {
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        imageops::SetWorkerThreads(std::max(1, cores / std::max(1, filesAtOnce)));
    }
    ~OperationThreads() { imageops::SetWorkerThreads(m_saved); }
    OperationThreads(const OperationThreads&) = delete;
    OperationThreads& operator=(const OperationThreads&) = delete;

private:
    int m_saved;
};

}  // namespace

std::filesystem::path OutputPath(const std::filesystem::path& folder, const std::string& outputName) {
    return folder / outputName;
}

BatchTarget TargetOf(const BatchJob& job, std::size_t index, std::int64_t runningNumber, int formatRow) {
    const std::filesystem::path source = job.sources[index];
    std::string name = app::OutputName(job.options, source, WrittenExtension(formatRow), runningNumber);
    if (job.options.keepFolderTree && index < job.roots.size() && !job.roots[index].empty()) {
        // Lexically, as the scan built the path from the root: "." for the root's own files,
        // and nothing that climbs out of the output folder.
        const std::filesystem::path below =
            source.parent_path().lexically_normal().lexically_relative(job.roots[index].lexically_normal());
        if (!below.empty() && *below.begin() != "..") name = (below / name).lexically_normal().generic_string();
    }
    return {name, OutputPath(job.outputFolder, name)};
}

BatchSummary RunBatch(const BatchJob& job, const BatchCallbacks& callbacks) {
    std::error_code error;
    if (!std::filesystem::is_directory(job.outputFolder, error))
        throw std::runtime_error("The output folder does not exist");
    // What an earlier run that was killed mid-write left behind.
    base::RemoveStaleTemporaries(job.outputFolder);
    const OperationThreads threads(static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(std::max(1, job.workers)), std::max<std::size_t>(1, job.sources.size()))));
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
