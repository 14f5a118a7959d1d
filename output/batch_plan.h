#pragma once

#include <optional>
#include <string>
#include <vector>

#include "imageops/geometry.h"
#include "output/batch_engine.h"
#include "output/message_log.h"

namespace output {

// What a run of the job would do with one output of an entry (one per format row).
struct PlannedFile {
    int index = 0;  // the image-list entry
    // The output name, source name and path, and the status and reason the run would give: for
    // a question of the prompt policy, Overwrite (the answer no gives Skip).
    LogRow row;
    // The output's size in pixels, where the entry would be written and its source's header
    // tells the size.
    std::optional<imageops::PictureSize> size;
    bool asks = false;            // the prompt policy would ask
    bool clash = false;           // an earlier entry of the run writes the same file first
    bool replacesSource = false;  // the output replaces a source of the run (its own: in place)
};

// The run worked out without running it: names, targets and the existing-file policy as the
// run settles them one entry after the other (an earlier entry's output counts as existing),
// the sources' headers instead of their pixels and the chain's geometry on the sizes. Nothing
// is written. What only the pixels tell (damage past the header, memory) is not foreseen.
std::vector<PlannedFile> PlanBatch(const BatchJob& job);

// The plan's words for one file, as the command line and the window show them: the output size
// ("640 x 480"; "?" where the header is not read, "-" where nothing would be written), what would
// happen (the log's status, "Ask" for a question) and a note ("clash with an earlier file of the
// run", "replaces its source", "replaces an earlier source of the run").
std::string PlanSizeText(const PlannedFile& file);
std::string PlanStatusText(const PlannedFile& file);
std::string PlanNoteText(const PlannedFile& file, const BatchJob& job);
// "7 files: 3 to save, 1 to overwrite, 0 to ask about, 2 to skip, 1 failing".
std::string PlanTotalText(const std::vector<PlannedFile>& plan);

}  // namespace output
