#pragma once

#include <QWidget>

#include "filters/filter_list.h"

class QLabel;
class QListWidget;

namespace filters {

// The filter list side of the main window: the "Filter List" caption, the list with a tick
// box before each entry (ListView2), the count label (Label3) with the legend beside it, the
// Settings button at the left and the four arrow buttons under the list.
class FilterListPanel final : public QWidget {
    Q_OBJECT
public:
    explicit FilterListPanel(QWidget* parent = nullptr);

    QListWidget* List() const { return m_listView2; }
    // The entries as the list shows them: captions and ticks, top to bottom.
    FilterList Entries() const;
    // Replaces every entry, each with a tick box.
    void SetEntries(const FilterList& list);
    int TickedCount() const;
    // "<n> Filter Selected" after the ticked entries.
    void RefreshCountLabel();

private:
    QListWidget* m_listView2;
    QLabel* m_label3;
};

}  // namespace filters
