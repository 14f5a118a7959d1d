#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/photo_options.h"
#include "app/run_options.h"
#include "filters/filter_list.h"
#include "filters/filter_params.h"
#include "filters/text_raster.h"
#include "filters/watermark_settings.h"
#include "imageops/effect_params.h"
#include "imageops/image_view.h"
#include "output/io_params.h"
#include "output/message_log.h"

namespace output {

inline constexpr std::string_view kOverwriteQuestion = " already exits.\nDo you want to overwrite it?";
inline constexpr std::string_view kOverwriteTitle = "Overwrite";
inline constexpr std::string_view kStoppedText = "Stopped before the file was written";

// The chain every file of a run goes through: a snapshot taken when the run starts. Each
// working view gets its own copy of the effect record, each file its own copy of the
// watermark settings, so nothing of it is shared between files in progress.
struct BatchChain {
    filters::FilterList list;
    filters::FilterParams params;
    imageops::TEffectParams effects;
    filters::WatermarkSettings watermark;
    // Must allow Draw from several threads at once when the run has more than one worker;
    // SerialTextRaster makes any raster so.
    const filters::TextRaster* raster = nullptr;
};

struct BatchJob {
    std::vector<std::string> sources;  // the image list, in order
    // For each source, the folder it was found under (empty for a file listed alone; missing
    // entries count as empty): with options.keepFolderTree its output keeps its path relative
    // to that folder below the output folder.
    std::vector<std::filesystem::path> roots;
    std::filesystem::path outputFolder;
    // The format catalogue row: its code names the written extension; row 0 (and a row
    // outside the catalogue) keeps each source's own.
    int formatRow = 0;
    // Further rows each source is also written in, from the same load and chain run; each
    // output has its own name, existing-file test and log row, after those of formatRow.
    std::vector<int> moreFormatRows;
    app::RunOptions options;
    app::PhotoOptions photo;
    TIOParams format;  // replaces what each loaded file brought
    BatchChain chain;
    // Files in progress at once. 1 runs everything on the calling thread, between the event
    // pumps, as the window needs; more gives the same files, names, statuses and order. During
    // the run each file's operations use the cores divided by the files in progress
    // (imageops::WorkerThreads).
    int workers = 1;
    // Bytes the files in progress may take together; 0: what the machine has free when the run
    // starts (AvailableMemory). A file waits while the others leave too little of it; a file
    // that needs more than all of it fails.
    std::uint64_t memoryLimit = 0;
};

// How the run reaches its caller. Every call comes from the thread that called Run, in list
// order; any member may be left empty. The row calls come once per output of the entry, in the
// order of FormatRowsOf.
struct BatchCallbacks {
    // A new log row, "Processing...", for entry index.
    std::function<void(int index, const LogRow& row)> rowAdded;
    // The row's final status (and for LogStatus::Error the reason), in list order.
    std::function<void(int index, const LogRow& row)> rowStatus;
    // 0..100: with one worker, of the operation under way on the current file (the chain's
    // operations and the write, not the load); with several, of the files finished.
    std::function<void(int percent)> progress;
    // The prompt policy met an existing file: true overwrites it. Empty answers no.
    std::function<bool(const std::filesystem::path& outputPath)> askOverwrite;
    // Lets the caller's pending events run: after a row is added, after a file's step, and
    // about every 50 ms while a file is worked on.
    std::function<void()> pumpEvents;
    // Asked after each entry and about every 50 ms while files are in progress: true ends the
    // run. Files in progress get half a second to complete; after that they stop within a row
    // band of their current operation, write nothing and get the error kStoppedText.
    std::function<bool()> cancelRequested;
};

struct BatchSummary {
    int written = 0;     // "Save" and "Overwrite"
    int skipped = 0;     // "Skip" and "File Exists, Skip"
    int failed = 0;      // "Error: ..." other than kStoppedText
    int stopped = 0;     // files in progress that a cancel cut short
    int notStarted = 0;  // entries a cancel left out
    bool cancelled = false;
};

// Runs the job. A source that cannot be read or a target that cannot be written gives its
// row an error and the run goes on; Run itself throws only for a job it cannot start (an
// output folder that does not exist).
//
// An existing file is only replaced under the policies that say so (Overwrite, or the prompt
// answered yes), keeping its permissions, and never when it is write-protected or is a source
// of the run not read yet. A file that appears after its name was found free is kept: the
// row says "File Exists, Skip".
BatchSummary RunBatch(const BatchJob& job, const BatchCallbacks& callbacks);

// The full path a run writes an output name to. A folder typed without a trailing separator
// still names the folder, not a prefix of the file name.
std::filesystem::path OutputPath(const std::filesystem::path& folder, const std::string& outputName);

// The job's chain on a picture loaded into the view (its effect record set from the chain's),
// left in one layer as a run writes it. Throws what the operations throw.
void ApplyBatchChain(const BatchJob& job, imageops::TImageView& view);

// The catalogue rows a run writes each source in: formatRow, then moreFormatRows.
std::vector<int> FormatRowsOf(const BatchJob& job);

// Where a run writes entry `index` in the format of catalogue row `formatRow` (given its
// running number): the output name as the log shows it, which with the folder tree kept is the
// path below the output folder ("2024/May/a.jpg"), and the full path.
struct BatchTarget {
    std::string name;
    std::filesystem::path path;
};
BatchTarget TargetOf(const BatchJob& job, std::size_t index, std::int64_t runningNumber, int formatRow);

// Lets a raster that is not safe for concurrent use serve several workers: one Draw at a time.
class SerialTextRaster final : public filters::TextRaster {
public:
    explicit SerialTextRaster(const filters::TextRaster& inner) : m_inner(inner) {}
    std::vector<std::string> Families() const override;
    filters::TextPlanes Draw(const filters::TextRequest& request, imageops::TRGB ink) const override;

private:
    const filters::TextRaster& m_inner;
    mutable std::mutex m_mutex;
};

}  // namespace output
