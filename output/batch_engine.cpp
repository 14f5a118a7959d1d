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
#include <set>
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
    std::string detail = {};  // LogRow::detail
};

std::string JoinNotes(const std::vector<std::string>& notes) {
    std::string text;
    for (const std::string& note : notes) text += (text.empty() ? "" : "; ") + note;
    return text;
}

FileResult Stopped() { return {LogStatus::Error, std::string(kStoppedText), true}; }

// Stands in when the caller gave no raster: a chain that draws text fails that file.
class NoTextRaster final : public filters::TextRaster {
public:
    std::vector<std::string> Families() const override { return {}; }
    filters::TextPlanes Draw(const filters::TextRequest&, imageops::TRGB) const override {
        throw std::runtime_error("This run cannot draw text");
    }
};

// One output of a file's work: where it goes and the status a write gives it (Save writes
// only where no file is; Overwrite replaces).
struct WriteTarget {
    std::filesystem::path path;
    LogStatus onSuccess;
};

// What one file's work needs from the run.
struct FileWork {
    const BatchJob& job;
    const std::string& source;
    std::vector<WriteTarget> targets;  // in the order of the job's format rows
    imageops::ProgressFn progress;     // of the chain and the writes; may be empty
    const std::atomic<bool>& stop;     // set by the run: the file is to stop where it is
    std::function<void()> poll;        // for work on the calling thread: notices a cancel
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

FileResult Failed(const FileWork& work, std::string reason) {
    return work.stop.load() ? Stopped() : FileResult{LogStatus::Error, std::move(reason)};
}

// The source's modification time, taken once before any output is written: an output may
// replace its own source.
struct SourceDate {
    std::filesystem::file_time_type time;
    std::error_code error;
};

// One output of the picture the view holds; its failure is its own, the other outputs go on.
// Its detail is what the load did (the first `loadNotes` of the notes) and what this write did.
FileResult WriteOutput(const FileWork& work, TImageIO& io, const WriteTarget& target, const SourceDate& date,
                       std::size_t loadNotes) {
    if (work.stop.load()) return Stopped();
    try {
        if (std::string made = MakeFolderOf(target.path); !made.empty()) return Failed(work, std::move(made));
        io.Notes.resize(std::min(io.Notes.size(), loadNotes));
        io.SaveToFile(target.path, target.onSuccess == LogStatus::Overwrite ? base::Placement::Replace
                                                                            : base::Placement::KeepExisting);
        if (io.Aborting()) return Failed(work, io.AbortReason());
        if (work.job.photo.keepFileDates) {
            std::error_code dateError = date.error;
            if (!dateError) std::filesystem::last_write_time(target.path, date.time, dateError);
            if (dateError)
                return {LogStatus::Error, "The file was written, but it could not get the date of \"" + work.source +
                                              "\" (" + dateError.message() + ")"};
        }
        FileResult written{target.onSuccess, {}};
        written.detail = JoinNotes(io.Notes);
        return written;
    } catch (const TargetExistsError&) {
        // The name was free when the file started; what took it meanwhile is kept.
        return {LogStatus::FileExistsSkip, {}};
    } catch (const std::bad_alloc&) {
        return Failed(work, "Not enough memory for \"" + work.source + "\"");
    } catch (const std::exception& error) {
        return Failed(work, error.what());
    } catch (...) {
        return Failed(work, "Unknown failure");
    }
}

// Load and the chain once, one layer, then each output in turn; a result per target, each
// with the time of the shared work and of its own write. Every failure becomes an error row.
std::vector<FileResult> ProcessFile(const FileWork& work) {
    const Clock::time_point start = Clock::now();
    const imageops::StopWatch watch(work.stop, work.poll);
    std::error_code noSize;
    const std::uintmax_t fileBytes = std::filesystem::file_size(work.source, noSize);
    FileMemory memory(work.budget, noSize ? 0 : fileBytes, work.stop);
    const imageops::SizeApproval approval([&memory](std::int64_t w, std::int64_t h) { memory.Approve(w, h); });
    const auto all = [&work, start](FileResult result) {
        result.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        return std::vector<FileResult>(work.targets.size(), result);
    };
    imageops::TImageView view;
    TImageIO io(view);
    SourceDate date;
    try {
        view.Proc().EffectParams = work.job.chain.effects;
        io.Upright = work.job.photo.turnUpright;
        io.Profiles = work.job.photo.colourProfiles;
        io.Metadata = work.job.photo.metadata;
        io.OnProgress = [](int) { imageops::CheckStop(); };
        memory.SetMayWait(true);
        io.LoadFromFile(work.source);
        memory.SetMayWait(false);
        if (io.Aborting()) return all(Failed(work, io.AbortReason()));
        date.time = std::filesystem::last_write_time(work.source, date.error);
        io.Params.Assign(work.job.format);
        const imageops::ProgressFn progress = [&work](int percent) {
            imageops::CheckStop();
            if (work.progress) work.progress(percent);
        };
        view.Proc().OnProgress = progress;
        io.OnProgress = progress;
        ApplyBatchChain(work.job, view);
    } catch (const std::bad_alloc&) {
        return all(Failed(work, "Not enough memory for \"" + work.source + "\""));
    } catch (const std::exception& error) {
        return all(Failed(work, error.what()));
    } catch (...) {
        return all(Failed(work, "Unknown failure"));
    }
    const Clock::duration shared = Clock::now() - start;
    const std::size_t loadNotes = io.Notes.size();
    std::vector<FileResult> results;
    for (const WriteTarget& target : work.targets) {
        const Clock::time_point begun = Clock::now();
        results.push_back(WriteOutput(work, io, target, date, loadNotes));
        results.back().elapsed = std::chrono::duration_cast<std::chrono::microseconds>(shared + Clock::now() - begun);
    }
    return results;
}

// One output of an entry between its row being added and its status being reported.
struct Output {
    LogRow row;
    std::filesystem::path target;      // identity
    std::optional<FileKey> targetKey;  // the file, where it exists
    std::optional<FileResult> result;  // settled without writing, or known
};

// One entry between its rows being added and their statuses being reported.
struct Entry {
    int index = 0;
    std::filesystem::path source;                  // identity
    std::optional<FileKey> sourceKey;              // the file, where it exists
    std::vector<Output> outputs;                   // one per format row of the job
    std::future<std::vector<FileResult>> running;  // the outputs without a result, in order
};

// Whether a later entry must wait for an earlier one to finish before it may look at its
// output files or read its source: one writes what the other reads or writes.
bool DependsOn(const Entry& later, const Entry& earlier) {
    const auto writes = [](const Output& output, const std::filesystem::path& path, const std::optional<FileKey>& key) {
        return output.target == path || SameFile(output.targetKey, key);
    };
    for (const Output& written : earlier.outputs) {
        if (writes(written, later.source, later.sourceKey)) return true;
        for (const Output& other : later.outputs)
            if (writes(written, other.target, other.targetKey)) return true;
    }
    for (const Output& other : later.outputs)
        if (writes(other, earlier.source, earlier.sourceKey)) return true;
    return false;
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
          m_formatRows(FormatRowsOf(job)),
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
        Entry entry;
        entry.index = index;
        for (const int formatRow : m_formatRows) {
            BatchTarget target = TargetOf(m_job, static_cast<std::size_t>(index), runningNumber, formatRow);
            Output output;
            output.row.outputName = std::move(target.name);
            output.row.sourceName = std::filesystem::path(source).filename().string();
            output.row.path = std::move(target.path);
            output.row.status = LogStatus::Processing;
            if (m_callbacks.rowAdded) m_callbacks.rowAdded(index, output.row);
            entry.outputs.push_back(std::move(output));
        }
        Pump();
        for (const Output& output : entry.outputs) CleanFolderOf(output.row.path);

        entry.source = Identity(source);
        entry.sourceKey = KeyOf(source);
        for (Output& output : entry.outputs) {
            output.target = Identity(output.row.path);
            output.targetKey = KeyOf(output.row.path);
        }
        WaitForDependencies(entry);
        // Room for one more file in progress.
        Report(static_cast<std::size_t>(m_workers - 1));

        std::vector<WriteTarget> targets;
        for (std::size_t k = 0; k < entry.outputs.size(); ++k) {
            // Settled without running: skipped, refused, or cancelled while it waited.
            const std::optional<LogStatus> onSuccess = m_cancelled ? std::nullopt : Settle(entry, k);
            Output& output = entry.outputs[k];
            if (onSuccess)
                targets.push_back({output.row.path, *onSuccess});
            else if (!output.result)
                output.result = Stopped();
        }
        if (!targets.empty()) {
            FileWork work{m_job, source, std::move(targets), {}, m_stop, {}, m_budget};
            if (m_workers == 1) {
                work.progress = m_callbacks.progress;
                work.poll = [this] { Poll(); };
                Distribute(entry, ProcessFile(work));
            } else {
                try {
                    entry.running = std::async(std::launch::async, ProcessFile, work);
                } catch (const std::system_error&) {
                    work.poll = [this] { Poll(); };
                    Distribute(entry, ProcessFile(work));
                }
            }
        }
        m_pending.push_back(std::move(entry));
    }

    // The results of the outputs that were written, in order, to the outputs without one.
    static void Distribute(Entry& entry, std::vector<FileResult> results) {
        auto result = results.begin();
        for (Output& output : entry.outputs)
            if (!output.result && result != results.end()) output.result = std::move(*result++);
    }

    // What an earlier run that was killed mid-write left behind, in each folder of the output
    // folder's tree the run writes to, once per folder.
    void CleanFolderOf(const std::filesystem::path& target) {
        if (m_cleaned.insert(target.parent_path().lexically_normal()).second)
            base::RemoveStaleTemporaries(target.parent_path());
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

    // Refuses to replace the existing output file (setting the output's result) when it is a
    // source this run has not read yet, or write-protected.
    bool Refuses(const Entry& entry, Output& output) const {
        std::string reason = ReplaceRefusal(output.row.path, m_lastRead, entry.index);
        if (reason.empty()) return false;
        output.result = FileResult{LogStatus::Error, std::move(reason)};
        return true;
    }

    // Whether output k finds its file taken: on disk, or by an earlier output of the same
    // entry that will write it first (two rows writing one extension, as row 0 may).
    static bool Taken(const Entry& entry, std::size_t k) {
        const Output& output = entry.outputs[k];
        for (std::size_t j = 0; j < k; ++j)
            if (!entry.outputs[j].result && entry.outputs[j].target == output.target) return true;
        std::error_code error;
        return std::filesystem::exists(output.row.path, error);
    }

    // The existing-file test of output k: the status a write will have, or nothing when the
    // output is settled here (its result then set).
    std::optional<LogStatus> Settle(Entry& entry, std::size_t k) {
        if (!Taken(entry, k)) return LogStatus::Save;
        Output& output = entry.outputs[k];
        switch (m_job.options.existingFilePolicy) {
            case app::ExistingFilePolicy::Prompt:
                if (Refuses(entry, output)) return std::nullopt;
                try {
                    if (m_callbacks.askOverwrite && m_callbacks.askOverwrite(output.row.path))
                        return LogStatus::Overwrite;
                    output.result = FileResult{LogStatus::Skip, {}};
                } catch (const std::exception& refused) {
                    output.result = FileResult{LogStatus::Error, refused.what()};
                }
                return std::nullopt;
            case app::ExistingFilePolicy::Overwrite:
                if (Refuses(entry, output)) return std::nullopt;
                return LogStatus::Overwrite;
            case app::ExistingFilePolicy::Skip:
                output.result = FileResult{LogStatus::FileExistsSkip, {}};
                return std::nullopt;
        }
        return LogStatus::Save;
    }

    void Wait(Entry& entry) {
        if (!entry.running.valid()) return;
        while (entry.running.wait_for(kPollInterval) != std::future_status::ready) Poll();
        Distribute(entry, entry.running.get());
    }

    void Count(const FileResult& result) {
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
    }

    // Reports pending entries in list order until at most `keep` remain.
    void Report(std::size_t keep) {
        while (m_pending.size() > keep) {
            Entry& entry = m_pending.front();
            Wait(entry);
            for (Output& output : entry.outputs) {
                const FileResult result = output.result.value_or(Stopped());
                output.row.status = result.status;
                output.row.reason = result.reason;
                output.row.detail = result.detail;
                output.row.elapsed = result.elapsed;
                Count(result);
                if (m_callbacks.rowStatus) m_callbacks.rowStatus(entry.index, output.row);
            }
            m_pending.pop_front();
            ++m_reported;
            if (m_workers > 1 && m_callbacks.progress)
                m_callbacks.progress(
                    static_cast<int>(100LL * m_reported / std::max<std::size_t>(1, m_job.sources.size())));
        }
    }

    const BatchJob& m_job;
    const BatchCallbacks& m_callbacks;
    const std::vector<int> m_formatRows;
    const int m_workers;
    // What the files in progress use; they end before m_pending is gone.
    MemoryBudget m_budget;
    std::atomic<bool> m_stop{false};
    const std::map<FileKey, int> m_lastRead;    // each source file: the last entry that reads it
    std::deque<Entry> m_pending;                // list order
    std::set<std::filesystem::path> m_cleaned;  // folders rid of stale temporaries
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

void ApplyBatchChain(const BatchJob& job, imageops::TImageView& view) {
    static const NoTextRaster kNoRaster;
    filters::WatermarkSettings watermark = job.chain.watermark;
    const filters::TextRaster& raster = job.chain.raster ? *job.chain.raster : kNoRaster;
    filters::ApplyChain(view, {job.chain.list, job.chain.params, watermark, raster});
    while (view.LayersCount() > 1) view.LayersMerge(0, 1, true);
    view.SetLayersCurrent(0);
}

std::vector<int> FormatRowsOf(const BatchJob& job) {
    std::vector<int> rows{job.formatRow};
    rows.insert(rows.end(), job.moreFormatRows.begin(), job.moreFormatRows.end());
    return rows;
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
