/*
 * Foresees, without writing anything, what a batch run would do. PlanBatch walks each source and,
 * within it, each format row. It settles each target path against the existing-file policy and
 * against earlier outputs of the run. It then reads the source's header at most once and lets
 * Examine predict the output size or an error. The Plan*Text functions turn the resulting
 * PlannedFile records into the words shown for each file and for the whole plan.
 */
#include "output/batch_plan.h"

#include <set>
#include <system_error>

#include "app/output_name.h"
#include "filters/chain_geometry.h"
#include "output/batch_files.h"
#include "output/codecs/codec_registry.h"
#include "output/image_io.h"
#include "output/picture_header.h"

namespace output {
namespace {

// What the file's work would end with, as far as the header and the sizes tell: the output
// size, or the error the run would give.
void Examine(const BatchJob& job, const PictureHeader& header, PlannedFile& file) {
    // Sets the row to Error with the reason; its void result lets each check below return through
    // it in one statement.
    const auto fail = [&file](std::string reason) {
        file.row.status = LogStatus::Error;
        file.row.reason = std::move(reason);
    };
    if (!header.failure.empty()) return fail(header.failure);
    if (header.size) {
        try {
            // The chain's exception becomes the row's reason. A header without a size leaves
            // file.size empty, which PlanSizeText shows as "?".
            file.size = filters::ChainOutputSize(job.chain.list, job.chain.params, *header.size);
        } catch (const std::exception& error) {
            return fail(error.what());
        }
    }
    const codecs::FormatEntry* format = codecs::FindFormat(file.row.path);
    if (!format || !format->writer) return fail(CannotWriteText(file.row.path));
}

}  // namespace

std::vector<PlannedFile> PlanBatch(const BatchJob& job) {
    // For each existing source file, the last entry that reads it. It is computed once, so
    // ReplaceRefusal can tell whether an output would overwrite a source that a later entry still
    // has to read.
    const std::map<FileKey, int> lastReaders = LastReaders(job.sources);
    const std::vector<int> formatRows = FormatRowsOf(job);
    std::set<std::filesystem::path> written;  // identities of the files earlier outputs write
    std::vector<PlannedFile> plan;
    app::RunningNumber number(job.options.startNumber);
    // The running number advances once per source, so every format row of an entry shares the same
    // number.
    for (std::size_t i = 0; i < job.sources.size(); ++i, number.Next()) {
        const std::string& source = job.sources[i];
        std::optional<PictureHeader> header;  // read once, for the first output that needs it
        for (const int formatRow : formatRows) {
            BatchTarget target = TargetOf(job, i, number.Value(), formatRow);
            PlannedFile file;
            file.index = static_cast<int>(i);
            file.row.outputName = std::move(target.name);
            file.row.sourceName = std::filesystem::path(source).filename().string();
            file.row.path = std::move(target.path);
            // Identity works for paths not yet on disk, so clashes with earlier outputs of the run
            // are caught; KeyOf finds only files that already exist.
            const std::filesystem::path identity = Identity(file.row.path);
            const std::optional<FileKey> key = KeyOf(file.row.path);
            std::error_code error;
            file.clash = written.contains(identity);
            file.replacesSource = key && lastReaders.contains(*key);

            file.row.status = LogStatus::Save;
            // exists with an error_code returns false on error instead of throwing, so an
            // unreadable path counts as absent.
            if (file.clash || std::filesystem::exists(file.row.path, error)) {
                const std::string refusal = ReplaceRefusal(file.row.path, lastReaders, static_cast<int>(i));
                switch (job.options.existingFilePolicy) {
                    case app::ExistingFilePolicy::Prompt:
                        // Prompt asks only when nothing refuses the replacement, then falls
                        // through. A question is planned as Overwrite with asks set, and a refusal
                        // as Error.
                        file.asks = refusal.empty();
                        [[fallthrough]];
                    case app::ExistingFilePolicy::Overwrite:
                        file.row.status = refusal.empty() ? LogStatus::Overwrite : LogStatus::Error;
                        file.row.reason = refusal;
                        break;
                    case app::ExistingFilePolicy::Skip:
                        file.row.status = LogStatus::FileExistsSkip;
                        break;
                }
            }
            if (file.row.WroteFile()) {
                if (!header) header = ReadPictureHeader(source, job.photo.turnUpright);
                Examine(job, *header, file);
            }
            // Checked again because Examine can set the status to Error. Only the row's final
            // status decides whether later outputs see this path as written.
            if (file.row.WroteFile()) written.insert(identity);
            plan.push_back(std::move(file));
        }
    }
    return plan;
}

std::string PlanSizeText(const PlannedFile& file) {
    if (!file.row.WroteFile()) return "-";
    if (!file.size) return "?";
    return std::to_string(file.size->width) + " x " + std::to_string(file.size->height);
}

std::string PlanStatusText(const PlannedFile& file) { return file.asks ? "Ask" : file.row.StatusText(); }

std::string PlanNoteText(const PlannedFile& file, const BatchJob& job) {
    if (!file.row.WroteFile()) return {};
    std::string note;
    if (file.clash) note = "clash with an earlier file of the run";
    if (file.replacesSource) {
        if (!note.empty()) note += "; ";
        const std::string& source = job.sources[static_cast<std::size_t>(file.index)];
        // Both notes can join, as "clash with an earlier file of the run; replaces its source".
        // The file keys decide whether the replaced source is this entry's own.
        note += SameFile(KeyOf(source), KeyOf(file.row.path)) ? "replaces its source"
                                                              : "replaces an earlier source of the run";
    }
    return note;
}

std::string PlanTotalText(const std::vector<PlannedFile>& plan) {
    int save = 0, overwrite = 0, ask = 0, skip = 0, fail = 0;
    for (const PlannedFile& file : plan) {
        switch (file.row.status) {
            case LogStatus::Save:
                ++save;
                break;
            case LogStatus::Overwrite:
                // A planned question carries Overwrite status, so asks is what sorts it into the
                // questions.
                ++(file.asks ? ask : overwrite);
                break;
            case LogStatus::Skip:
            case LogStatus::FileExistsSkip:
                ++skip;
                break;
            case LogStatus::Processing:
            case LogStatus::Error:
                ++fail;
                break;
        }
    }
    return std::to_string(plan.size()) + " files: " + std::to_string(save) + " to save, " + std::to_string(overwrite) +
           " to overwrite, " + std::to_string(ask) + " to ask about, " + std::to_string(skip) + " to skip, " +
           std::to_string(fail) + " failing";
}

}  // namespace output
