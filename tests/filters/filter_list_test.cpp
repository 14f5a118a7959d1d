/*
 * Tests FilterList, an ordered list of captions with ticks, and ChainWatch. Chain yields the
 * ticked captions in list order, repeats kept. The move methods reorder entries, keep their ticks,
 * and return the index where the entry ended up. ChainWatch reports a refresh only when the ticked
 * chain differs from the last one it recorded.
 */
#include "filters/filter_list.h"

#include <gtest/gtest.h>

using filters::ChainWatch;
using filters::FilterList;

namespace {

FilterList Make(std::initializer_list<std::pair<const char*, bool>> entries) {
    FilterList list;
    for (const auto& [caption, ticked] : entries) list.Append(caption, ticked);
    return list;
}

// Renders each entry as its caption, with "+" when ticked, followed by a space, so a whole order
// fits in one comparable string.
std::string Order(const FilterList& list) {
    std::string text;
    for (const auto& entry : list.Entries()) text += entry.caption + (entry.ticked ? "+" : "") + " ";
    return text;
}

}  // namespace

TEST(FilterList, ChainIsTheTickedEntriesInOrderRepeatsIncluded) {
    const FilterList list = Make({{"Gray", true}, {"Crop*", false}, {"Blur*", true}, {"Gray", true}});
    EXPECT_EQ(list.TickedCount(), 3);
    EXPECT_EQ(list.Chain(), (std::vector<std::string>{"Gray", "Blur*", "Gray"}));
}

TEST(FilterList, MoveButtonsKeepTicksAndReturnTheNewIndex) {
    struct Case {
        int (FilterList::*move)(int);
        int index;
        int want;
        const char* order;
    };
    // Moves that cannot happen return the index they were given and leave the order as it was: the
    // first entry moving up, the last moving down, -1, or an index past the end.
    const Case cases[] = {
        {&FilterList::MoveUp, 2, 1, "A C+ B D+ "},       {&FilterList::MoveUp, 0, 0, "A B C+ D+ "},
        {&FilterList::MoveDown, 1, 2, "A C+ B D+ "},     {&FilterList::MoveDown, 3, 3, "A B C+ D+ "},
        {&FilterList::MoveToTop, 3, 0, "D+ A B C+ "},    {&FilterList::MoveToBottom, 0, 3, "B C+ D+ A "},
        {&FilterList::MoveUp, -1, -1, "A B C+ D+ "},  // no selection
        {&FilterList::MoveToBottom, 9, 9, "A B C+ D+ "},
    };
    for (const Case& c : cases) {
        FilterList list = Make({{"A", false}, {"B", false}, {"C", true}, {"D", true}});
        EXPECT_EQ((list.*c.move)(c.index), c.want) << c.index;
        EXPECT_EQ(Order(list), c.order) << c.index;
    }
}

// Only the sequence of ticked captions counts. Reordering ticked entries or adding a tick triggers
// a refresh; moving an unticked entry or changing the selection does not.
TEST(ChainWatch, RefreshesOnlyWhenTheChainChanges) {
    FilterList list = Make({{"A", false}, {"B", true}, {"C", true}});
    ChainWatch watch;
    EXPECT_TRUE(watch.NeedsRefresh(list)) << "the first report";
    EXPECT_FALSE(watch.NeedsRefresh(list)) << "a selection change";
    list.MoveToTop(2);  // C+ A B+: ticked entries swap places, the count stays 2
    EXPECT_TRUE(watch.NeedsRefresh(list));
    list.MoveToBottom(1);  // C+ B+ A: an unticked entry moves
    EXPECT_FALSE(watch.NeedsRefresh(list));
    list.SetTicked(2, true);
    EXPECT_TRUE(watch.NeedsRefresh(list));

    // A preset load refreshes on its own; the next report compares with the loaded chain.
    FilterList loaded = Make({{"X", true}});
    // Refreshed records the loaded list as the last chain seen, without reporting a refresh.
    watch.Refreshed(loaded);
    EXPECT_FALSE(watch.NeedsRefresh(loaded));
    // The older list now differs from the recorded one and reports a refresh.
    EXPECT_TRUE(watch.NeedsRefresh(list));
}
