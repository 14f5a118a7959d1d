#pragma once

#include <QWidget>
#include <optional>

#include "filters/filter_list.h"

class QLabel;
class QListWidget;
class QMenu;
class QToolButton;

namespace filters {

// The filter list side of the main window: the "Filter List" caption, the list with a tick
// box before each entry (ListView2), the count label (Label3) with the legend beside it, the
// Settings button at the left and the four arrow buttons under the list.
class FilterListPanel final : public QWidget {
    Q_OBJECT
public:
    explicit FilterListPanel(QWidget* parent = nullptr);

    QListWidget* List() const { return m_listView2; }
    QToolButton* SettingsButton() const { return m_speedButton11; }
    // The pop-up menu of the list: Settings, Load Filter, Save Filter and Select None.
    QMenu* PopupMenu() const { return m_popupMenu1; }
    // The entries as the list shows them: captions and ticks, top to bottom.
    FilterList Entries() const;
    // Replaces every entry, each with a tick box.
    void SetEntries(const FilterList& list);
    int TickedCount() const;
    // "<n> Filter Selected" after the ticked entries.
    void RefreshCountLabel();

    // The selected entry's index, if any.
    std::optional<int> Current() const;
    // Ticks an entry without a change report: the caller refreshes the after view itself.
    void TickQuietly(int index);
    // The after view was recomputed with the list as it is now.
    void ChainShown();

signals:
    // The chain (the ticked entries in order) differs from the one the after view shows.
    void ChainChanged();
    // Settings on the current entry: the Settings button, a double click or the pop-up menu.
    void SettingsRequested();
    // Load Filter and Save Filter from the pop-up menu.
    void LoadRequested();
    void SaveRequested();

private:
    void ListView2Change();
    // A right click on the list (or the menu key): the pop-up menu at that point, only when
    // an entry is current.
    void ListView2ContextPopup(const QPoint& position);
    // Moves the selected entry: the entry keeps its caption and tick and stays selected.
    void MoveSelected(int (FilterList::*step)(int));

    QListWidget* m_listView2;
    QLabel* m_label3;
    QToolButton* m_speedButton11;
    QMenu* m_popupMenu1;
    ChainWatch m_watch;
};

}  // namespace filters
