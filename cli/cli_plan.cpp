#include "cli/cli_plan.h"

#include "cli/printable.h"

namespace cli {

std::vector<std::string> PlanLines(const std::vector<output::PlannedFile>& plan, const output::BatchJob& job) {
    std::vector<std::string> lines;
    for (const output::PlannedFile& file : plan)
        lines.push_back(Printable(file.row.outputName) + '\t' + Printable(file.row.sourceName) + '\t' +
                        output::PlanSizeText(file) + '\t' + Printable(output::PlanStatusText(file)) + '\t' +
                        Printable(output::PlanNoteText(file, job)));
    lines.push_back(output::PlanTotalText(plan));
    return lines;
}

}  // namespace cli
