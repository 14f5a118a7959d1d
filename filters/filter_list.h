#pragma once

#include <string>
#include <vector>

namespace filters {

// One entry of the filter list: nothing but a caption and a tick. The parameters of all
// filters live in the one FilterParams record, not in the entries.
struct FilterEntry {
    std::string caption;
    bool ticked = false;

    bool operator==(const FilterEntry&) const = default;
};

// The filter list without its widget. The ticked entries, top to bottom, are the filter chain;
// a caption may be listed more than once and each ticked occurrence runs. Indexes outside the
// list are ignored everywhere, so a stale selection cannot reach past the end.
class FilterList {
public:
    const std::vector<FilterEntry>& Entries() const { return m_entries; }
    int Count() const { return static_cast<int>(m_entries.size()); }
    bool IsValid(int index) const { return index >= 0 && index < Count(); }

    void Append(std::string caption, bool ticked);
    void SetTicked(int index, bool ticked);
    int TickedCount() const;
    // Captions of the ticked entries in list order.
    std::vector<std::string> Chain() const;

    // The move buttons under the list, on the selected entry; each returns the entry's new
    // index (the selection follows it), or the given index when nothing moves.
    int MoveUp(int index);
    int MoveDown(int index);
    int MoveToTop(int index);
    int MoveToBottom(int index);

    bool operator==(const FilterList&) const = default;

private:
    int MoveTo(int from, int to);

    std::vector<FilterEntry> m_entries;
};

// Tells the list's change reports that need a fresh after view from those that do not: one is
// needed when the chain differs from the chain the after view was last computed with (and
// always before the first). A tick or untick changes the chain, and so does moving a ticked
// entry past another ticked one; a selection change or the move of an unticked entry does not.
class ChainWatch {
public:
    // Records the chain when it answers true.
    bool NeedsRefresh(const FilterList& list);
    // Records a refresh made for another reason (a preset load, a settings dialog's OK), so a
    // later report compares with what the after view really shows.
    void Refreshed(const FilterList& list);

private:
    bool m_seen = false;
    std::vector<std::string> m_lastChain;
};

}  // namespace filters
