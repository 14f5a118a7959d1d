/*
 * Shows a PlannedFile list as a read-only table with one row per file. The five columns come from
 * the file's log row and the Plan*Text helpers, with PlanTotalText below the table and a Close
 * button that accepts the dialog.
 */
#include "output/ui/plan_form.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace output {

TPlanForm::TPlanForm(const std::vector<PlannedFile>& plan, const BatchJob& job, QWidget* parent) : QDialog(parent) {
    setObjectName("PlanForm");
    setWindowTitle("Check");
    auto* table = new QTableWidget(static_cast<int>(plan.size()), 5, this);
    table->setObjectName("PlanTable");
    table->setHorizontalHeaderLabels({"Output Filename", "Source FileName", "Size", "Action", "Note"});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    for (int row = 0; row < table->rowCount(); ++row) {
        const PlannedFile& file = plan[static_cast<std::size_t>(row)];
        // The order matches the header labels; PlanNoteText also needs the job the plan was made
        // from.
        const std::string texts[] = {file.row.outputName, file.row.sourceName, PlanSizeText(file), PlanStatusText(file),
                                     PlanNoteText(file, job)};
        for (int column = 0; column < 5; ++column)
            table->setItem(row, column, new QTableWidgetItem(QString::fromStdString(texts[column])));
    }
    table->resizeColumnsToContents();
    // Stretch is set after the columns are sized to their contents, so the Note column takes up
    // whatever width the 720-pixel window has left.
    table->horizontalHeader()->setStretchLastSection(true);

    auto* total = new QLabel(QString::fromStdString(PlanTotalText(plan)), this);
    total->setObjectName("PlanTotal");
    auto* close = new QPushButton("Close", this);
    close->setObjectName("CloseButton");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(total, 1);
    bottom->addWidget(close);
    auto* root = new QVBoxLayout(this);
    root->addWidget(table, 1);
    root->addLayout(bottom);
    resize(720, 420);
}

}  // namespace output
