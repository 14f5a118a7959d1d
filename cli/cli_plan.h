#pragma once

#include <string>
#include <vector>

#include "output/batch_plan.h"

namespace cli {

// The plan as printed: per file output name, source name, output size, status and note
// (output::PlanSizeText and the others), tab-separated and escaped as the log is; then a line
// with the totals.
std::vector<std::string> PlanLines(const std::vector<output::PlannedFile>& plan, const output::BatchJob& job);

}  // namespace cli
