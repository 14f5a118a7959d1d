/*
 * Builds the filter list panel and keeps its list widget in step with a FilterList. Entries reads
 * captions and tick states back from the rows, SetEntries rebuilds the rows from a FilterList, and
 * m_watch remembers the chain last shown, so that ListView2Change emits ChainChanged only when the
 * chain differs from it. Changes made by code (SetEntries, TickQuietly, moves) run with the list's
 * signals blocked; MoveSelected then calls ListView2Change itself. ChainShown must be called after
 * the after view is recomputed, so that the watch and the count label catch up.
 */
#include "filters/ui/filter_list_panel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

#include "base/ui/move_buttons.h"

namespace filters {

FilterListPanel::FilterListPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("FilterListPanel");

    auto* settings = new QToolButton(this);
    // Kept for SettingsButton; a click asks for settings, as a double click and the menu item also
    // do.
    m_speedButton11 = settings;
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
    // Single selection keeps Current to at most one row, which MoveSelected and the pop-up menu
    // read.
    m_listView2->setSelectionMode(QAbstractItemView::SingleSelection);
    // Captions cannot be edited in place, so they change only through SetEntries.
    m_listView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Reached with the mouse only, never with the Tab key.
    m_listView2->setFocusPolicy(Qt::ClickFocus);

    // A right click then emits customContextMenuRequested with a viewport position, which
    // ListView2ContextPopup handles.
    m_listView2->setContextMenuPolicy(Qt::CustomContextMenu);
    m_popupMenu1 = new QMenu(this);
    m_popupMenu1->setObjectName("PopupMenu1");
    QAction* settingsItem = m_popupMenu1->addAction("Settings");
    settingsItem->setObjectName("Settings2");
    QAction* loadItem = m_popupMenu1->addAction("Load Filter");
    loadItem->setObjectName("LoadFilter2");
    QAction* saveItem = m_popupMenu1->addAction("Save Filter");
    saveItem->setObjectName("SaveFilter2");
    m_popupMenu1->addSeparator();
    QAction* selectNone = m_popupMenu1->addAction("Select None");
    selectNone->setObjectName("SelectNone1");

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
    const base::MoveButtons moves = base::AddMoveButtons(arrows, this, "FilterMove");
    auto* column = new QVBoxLayout;
    column->addWidget(caption);
    column->addWidget(m_listView2, 1);
    column->addLayout(underList);
    column->addLayout(arrows);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addLayout(buttons);
    root->addLayout(column, 1);

    connect(settings, &QToolButton::clicked, this, &FilterListPanel::SettingsRequested);
    connect(m_listView2, &QListWidget::itemDoubleClicked, this, &FilterListPanel::SettingsRequested);
    // itemChanged fires when a tick box changes; it is blocked while code rebuilds or moves rows.
    connect(m_listView2, &QListWidget::itemChanged, this, &FilterListPanel::ListView2Change);
    connect(m_listView2, &QWidget::customContextMenuRequested, this, &FilterListPanel::ListView2ContextPopup);
    connect(settingsItem, &QAction::triggered, this, &FilterListPanel::SettingsRequested);
    connect(loadItem, &QAction::triggered, this, &FilterListPanel::LoadRequested);
    connect(saveItem, &QAction::triggered, this, &FilterListPanel::SaveRequested);
    // Leaves no entry current; a selection change alone never changes the chain.
    connect(selectNone, &QAction::triggered, m_listView2, &QListWidget::clearSelection);
    // Each arrow passes the matching FilterList step, and MoveSelected moves the row to the index
    // that step returns.
    connect(moves.up, &QToolButton::clicked, this, [this] { MoveSelected(&FilterList::MoveUp); });
    connect(moves.down, &QToolButton::clicked, this, [this] { MoveSelected(&FilterList::MoveDown); });
    connect(moves.top, &QToolButton::clicked, this, [this] { MoveSelected(&FilterList::MoveToTop); });
    connect(moves.bottom, &QToolButton::clicked, this, [this] { MoveSelected(&FilterList::MoveToBottom); });
}

FilterList FilterListPanel::Entries() const {
    FilterList list;
    for (int i = 0; i < m_listView2->count(); ++i) {
        const QListWidgetItem* item = m_listView2->item(i);
        // Only Qt::Checked counts as ticked.
        list.Append(item->text().toStdString(), item->checkState() == Qt::Checked);
    }
    return list;
}

void FilterListPanel::SetEntries(const FilterList& list) {
    // No change report: whoever replaces the entries refreshes the after view when it wants.
    const QSignalBlocker blocker(m_listView2);
    m_listView2->clear();
    for (const FilterEntry& entry : list.Entries()) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.caption), m_listView2);
        // Adds the tick box to the default flags, so the row stays selectable.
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
    // With three rows ticked the label reads "3 Filter Selected".
    m_label3->setText(QStringLiteral("%1 Filter Selected").arg(TickedCount()));
}

std::optional<int> FilterListPanel::Current() const {
    const QList<QListWidgetItem*> selected = m_listView2->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    // The selected row counts here, not the current item, so after Select None there is no current
    // entry.
    return m_listView2->row(selected.front());
}

void FilterListPanel::TickQuietly(int index) {
    QListWidgetItem* item = m_listView2->item(index);
    // An index out of range gives a null item and is ignored.
    if (!item) return;
    const QSignalBlocker blocker(m_listView2);
    item->setCheckState(Qt::Checked);
}

void FilterListPanel::ChainShown() {
    // Records the list as the chain now shown, so later edits are compared against it.
    m_watch.Refreshed(Entries());
    RefreshCountLabel();
}

void FilterListPanel::ListView2Change() {
    // Only a change of the chain needs a new after view: a tick, an untick, or a ticked entry
    // moved past another ticked one. Selection changes and moves of unticked entries do not.
    if (m_watch.NeedsRefresh(Entries())) emit ChainChanged();
}

void FilterListPanel::ListView2ContextPopup(const QPoint& position) {
    // The menu opens only when an entry is selected; the viewport position is mapped to the
    // screen.
    if (Current()) m_popupMenu1->popup(m_listView2->viewport()->mapToGlobal(position));
}

// The step is called on a copy of the entries only to learn the target row; the widget row is then
// moved directly. When the step returns the same row, nothing changes and no report is made.
void FilterListPanel::MoveSelected(int (FilterList::*step)(int)) {
    const std::optional<int> from = Current();
    if (!from) return;
    FilterList entries = Entries();
    const int to = (entries.*step)(*from);
    if (to == *from) return;
    {
        // Signals stay blocked through the take and insert, so only the one ListView2Change call
        // after the block judges the finished move.
        const QSignalBlocker blocker(m_listView2);
        QListWidgetItem* item = m_listView2->takeItem(*from);
        m_listView2->insertItem(to, item);
        // The moved item is made current and selected again, so the next arrow click moves the
        // same entry.
        m_listView2->setCurrentItem(item);
        item->setSelected(true);
    }
    ListView2Change();
}

}  // namespace filters
