#pragma once

#include <QDialog>
#include <vector>

#include "output/batch_plan.h"

namespace output {

// "Check": what a run would do with every file of the list, before it runs: output name,
// source, output size, what would happen and a note, with the totals below (the table
// photerra-cli --plan prints).
class TPlanForm final : public QDialog {
    Q_OBJECT
public:
    TPlanForm(const std::vector<PlannedFile>& plan, const BatchJob& job, QWidget* parent);
};

}  // namespace output
