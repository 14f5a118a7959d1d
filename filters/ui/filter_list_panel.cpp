#include "filters/ui/filter_list_panel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>

#include "app/ui/move_buttons.h"

namespace filters {

FilterListPanel::FilterListPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("FilterListPanel");

    auto* settings = new QToolButton(this);
    settings->setObjectName("SpeedButton11");
    settings->setText("Settings");
    settings->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    settings->setIconSize(QSize(24, 24));
    settings->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    settings->setAutoRaise(true);
    settings->setFixedWidth(76);

    auto* caption = new QLabel("Filter List", this);
    caption->setObjectName("FilterListCaption");
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);

    m_listView2 = new QListWidget(this);
    m_listView2->setObjectName("ListView2");
    m_listView2->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Reached with the mouse only, never with the Tab key.
    m_listView2->setFocusPolicy(Qt::ClickFocus);

    m_label3 = new QLabel("No Filter Selected", this);
    m_label3->setObjectName("Label3");
    auto* legend = new QLabel("* Have Settings", this);
    legend->setObjectName("LegendLabel");

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(settings);
    buttons->addStretch();
    auto* underList = new QHBoxLayout;
    underList->addWidget(m_label3);
    underList->addStretch();
    underList->addWidget(legend);
    auto* arrows = new QHBoxLayout;
    arrows->addStretch();
    app::AddMoveButtons(arrows, this, "FilterMove");
    auto* column = new QVBoxLayout;
    column->addWidget(caption);
    column->addWidget(m_listView2, 1);
    column->addLayout(underList);
    column->addLayout(arrows);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addLayout(buttons);
    root->addLayout(column, 1);
}

FilterList FilterListPanel::Entries() const {
    FilterList list;
    for (int i = 0; i < m_listView2->count(); ++i) {
        const QListWidgetItem* item = m_listView2->item(i);
        list.Append(item->text().toStdString(), item->checkState() == Qt::Checked);
    }
    return list;
}

void FilterListPanel::SetEntries(const FilterList& list) {
    m_listView2->clear();
    for (const FilterEntry& entry : list.Entries()) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.caption), m_listView2);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.ticked ? Qt::Checked : Qt::Unchecked);
    }
}

int FilterListPanel::TickedCount() const {
    int ticked = 0;
    for (int i = 0; i < m_listView2->count(); ++i)
        if (m_listView2->item(i)->checkState() == Qt::Checked) ++ticked;
    return ticked;
}

void FilterListPanel::RefreshCountLabel() {
    m_label3->setText(QStringLiteral("%1 Filter Selected").arg(TickedCount()));
}

}  // namespace filters
