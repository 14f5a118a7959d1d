/*
 * Holds the filter list as an ordered vector of captions and ticks, and moves an entry by rotating
 * a range so that every other entry keeps its relative order. ChainWatch compares successive
 * ticked-caption chains to decide when the after view must be rebuilt.
 */
#include "filters/filter_list.h"

#include <algorithm>
#include <utility>

namespace filters {

void FilterList::Append(std::string caption, bool ticked) { m_entries.push_back({std::move(caption), ticked}); }

void FilterList::SetTicked(int index, bool ticked) {
    if (IsValid(index)) m_entries[static_cast<std::size_t>(index)].ticked = ticked;
}

int FilterList::TickedCount() const {
    return static_cast<int>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const FilterEntry& e) { return e.ticked; }));
}

std::vector<std::string> FilterList::Chain() const {
    std::vector<std::string> chain;
    for (const FilterEntry& entry : m_entries)
        if (entry.ticked) chain.push_back(entry.caption);
    return chain;
}

// Moving down rotates from..to left by one, and moving up rotates to..from right by one. For
// example, moving from 1 to 3 on A B C D gives A C D B. An invalid index, such as -1 from MoveUp
// on the top entry, returns from unchanged.
int FilterList::MoveTo(int from, int to) {
    if (!IsValid(from) || !IsValid(to)) return from;
    const auto begin = m_entries.begin();
    if (from < to)
        std::rotate(begin + from, begin + from + 1, begin + to + 1);
    else
        std::rotate(begin + to, begin + from, begin + from + 1);
    return to;
}

int FilterList::MoveUp(int index) { return MoveTo(index, index - 1); }
int FilterList::MoveDown(int index) { return MoveTo(index, index + 1); }
int FilterList::MoveToTop(int index) { return MoveTo(index, 0); }
int FilterList::MoveToBottom(int index) { return MoveTo(index, Count() - 1); }

bool ChainWatch::NeedsRefresh(const FilterList& list) {
    std::vector<std::string> chain = list.Chain();
    // Only captions are compared, so moving an unticked entry leaves the chain equal and answers
    // false.
    if (m_seen && chain == m_lastChain) return false;
    m_seen = true;
    m_lastChain = std::move(chain);
    return true;
}

void ChainWatch::Refreshed(const FilterList& list) {
    m_seen = true;
    m_lastChain = list.Chain();
}

}  // namespace filters
