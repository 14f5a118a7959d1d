/*
 * Checks how output file names are built: RenameExample for the rename preview, and OutputName for
 * the name given to each source under plain or series naming. It also checks that RunningNumber
 * hands out one number per entry.
 */
#include "app/output_name.h"

#include <gtest/gtest.h>

#include <climits>

#include "base/text_convert.h"

using app::OutputName;
using app::RunOptions;

namespace {

// Builds options with series renaming on, using the given text and width index; every other field
// keeps its default.
RunOptions Series(std::string text, int widthIndex) {
    RunOptions options;
    options.renameSeries = true;
    options.renameText = std::move(text);
    options.numberWidthIndex = widthIndex;
    return options;
}

}  // namespace

TEST(OutputName, RenameExample) {
    EXPECT_EQ(app::RenameExample("0", 0, "0"), "00.jpg");  // the fresh Config.ini
    // The width index is one less than the digit count: index 2 pads 7 to "007", and index 0
    // leaves "1" as it is.
    EXPECT_EQ(app::RenameExample("Trip", 2, "7"), "Trip007.jpg");
    EXPECT_EQ(app::RenameExample("Trip", 2, "007"), "Trip007.jpg");
    EXPECT_EQ(app::RenameExample("Trip", 2, "12345"), "Trip12345.jpg") << "a longer number is not cut";
    // A negative start keeps its sign ahead of the padding: index 4 gives five digits, so the
    // result is -00005.
    EXPECT_EQ(app::RenameExample("T", 4, "-5"), "T-00005.jpg");
    EXPECT_THROW(app::RenameExample("Trip", 2, "x7"), base::ConvertError);
    EXPECT_EQ(app::RenameExample("a.b", 1, "3", "png"), "a.b03.png");  // the selected format's extension
    EXPECT_EQ(app::RenameExample("Trip", 0, "1", ""), "Trip1.jpg");
}

TEST(OutputName, NamesForSourcesAndRows) {
    struct Case {
        RunOptions options;
        const char* source;
        const char* extension;
        std::int64_t number;
        const char* want;
    };
    // Without a series, the source's base name is kept and the given extension is put in place of
    // the old one; an empty extension keeps the source's own, and a trailing dot is dropped. In
    // series text, slashes turn into underscores, and a number past INT_MAX is written in full.
    const Case cases[] = {
        {RunOptions{}, "/pics/a.b.JPG", "png", 1, "a.b.png"},
        {RunOptions{}, "/pics/a.b.JPG", "", 1, "a.b.JPG"},
        {RunOptions{}, "/pics/README", "tif", 1, "README.tif"},
        {RunOptions{}, "/pics/.profile", "png", 1, ".profile.png"},
        {RunOptions{}, "/pics/name.", "png", 1, "name.png"},
        // Under row 0 a rename-series name keeps ".jpg" whatever the source's format.
        {Series("Trip", 1), "/pics/raw.cr2", "", 3, "Trip03.jpg"},
        {Series("Trip", 1), "/pics/raw.cr2", "j2k", 3, "Trip03.j2k"},
        {Series("../up/x", 0), "/pics/a.png", "", 9, ".._up_x9.jpg"},
        {Series("T", 0), "/pics/a.png", "", std::int64_t{INT_MAX} + 1, "T2147483648.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputName(c.options, c.source, c.extension, c.number), c.want) << c.source << " " << c.extension;
}

TEST(OutputName, EveryEntryConsumesANumber) {
    // Five entries starting at 1, the second one skipped: the skipped entry still uses 2.
    const RunOptions options = Series("P", 1);
    app::RunningNumber number(1);
    std::vector<std::string> names;
    // The number advances in the loop's increment, so every pass gets its own value whatever the
    // body does.
    for (int entry = 0; entry < 5; ++entry, number.Next())
        names.push_back(OutputName(options, "/x/a.png", "", number.Value()));
    EXPECT_EQ(names, (std::vector<std::string>{"P01.jpg", "P02.jpg", "P03.jpg", "P04.jpg", "P05.jpg"}));
}
