/*
 * Turns a batch plan into the lines --plan prints: one tab-separated line per planned file, then a
 * totals line. Every text field goes through Printable, so no name can break a line. The estimate
 * is matched to files by position in the plan.
 */
#include "cli/cli_plan.h"

#include <cstdio>

#include "cli/printable.h"

namespace cli {

std::vector<std::string> PlanLines(const std::vector<output::PlannedFile>& plan, const output::BatchJob& job,
                                   const output::PlanEstimate* estimate) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const output::PlannedFile& file = plan[i];
        std::string line = Printable(file.row.outputName) + '\t' + Printable(file.row.sourceName) + '\t' +
                           output::PlanSizeText(file) + '\t' + Printable(output::PlanStatusText(file)) + '\t' +
                           Printable(output::PlanNoteText(file, job));
        if (estimate) {
            // A file past the end of estimate->bytes, or one whose entry is empty, counts as
            // having no estimate.
            const std::optional<std::uint64_t> bytes = i < estimate->bytes.size() ? estimate->bytes[i] : std::nullopt;
            // "?" means a file would be written but has no estimate, and "-" means nothing is
            // written for it.
            line += '\t' + (bytes ? std::to_string(*bytes) : file.row.WroteFile() ? "?" : "-");
        }
        lines.push_back(std::move(line));
    }
    std::string total = output::PlanTotalText(plan);
    if (estimate) {
        char megabytes[32];
        // The total is in decimal megabytes with one decimal: 2345678 bytes prints as "2.3".
        std::snprintf(megabytes, sizeof megabytes, "%.1f", static_cast<double>(estimate->total) / 1e6);
        total += "; about " + std::string(megabytes) + " MB (" + std::to_string(estimate->total) +
                 " bytes) estimated from " + std::to_string(estimate->sampled) + " sampled files";
    }
    lines.push_back(std::move(total));
    return lines;
}

}  // namespace cli
