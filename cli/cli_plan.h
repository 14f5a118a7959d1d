#pragma once

#include <string>
#include <vector>

#include "output/batch_estimate.h"
#include "output/batch_plan.h"

namespace cli {

// The plan as printed: per file output name, source name, output size, status and note
// (output::PlanSizeText and the others), tab-separated and escaped as the log is; then a line
// with the totals. With an estimate, each file line ends in a sixth field, the estimated bytes
// ("-" where nothing is written, "?" where there is no estimate), and the totals line says the
// total and how many files were sampled.
std::vector<std::string> PlanLines(const std::vector<output::PlannedFile>& plan, const output::BatchJob& job,
                                   const output::PlanEstimate* estimate = nullptr);

}  // namespace cli
