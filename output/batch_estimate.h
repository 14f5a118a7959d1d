#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "output/batch_engine.h"
#include "output/batch_plan.h"

namespace output {

// How many sources a size estimate encodes, and the most pixels of each sample: a larger
// result of the chain is reduced to about this many before it is encoded.
inline constexpr int kEstimateSamples = 4;
inline constexpr std::int64_t kEstimateSamplePixels = 1'000'000;

// The bytes a plan's files would take.
struct PlanEstimate {
    // Per line of the plan: for a file that would be written, whose size the plan knows and
    // whose extension a sample was encoded in.
    std::vector<std::optional<std::uint64_t>> bytes;
    std::uint64_t total = 0;  // of the lines estimated
    int sampled = 0;          // the sources encoded
};

// Loads up to kEstimateSamples sources of files the plan would write, spread evenly over the
// list, runs the chain on each as the run would, reduces what is larger than
// kEstimateSamplePixels, and encodes it in memory in each of its outputs' formats. A file's
// estimate is its format's fixed bytes (those of a one-pixel picture) and its output pixels
// times the bytes beyond them per pixel over the samples. Writes nothing; a sample that fails
// to load or encode is left out.
PlanEstimate EstimatePlan(const BatchJob& job, const std::vector<PlannedFile>& plan);

}  // namespace output
