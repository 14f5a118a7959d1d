/*
 * Checks the filter catalogue. FindFilter matches a caption only when it is spelled exactly,
 * including case, spaces and the trailing star. The catalogue's 33 entries have distinct names and
 * distinct kinds. SaysNoSettings is true for any caption without a trailing star, whether or not
 * it is known.
 */
#include "filters/filter_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using filters::FilterKind;

TEST(FilterCatalogue, NamesMatchExactlyAndCaseSensitively) {
    EXPECT_EQ(filters::FindFilter("Gray"), FilterKind::Gray);
    EXPECT_EQ(filters::FindFilter("Hue/Saturation*"), FilterKind::HueSaturation);
    EXPECT_EQ(filters::FindFilter("Hight Pass3"), FilterKind::HightPass3);
    for (const char* other : {"gray", "Gray ", "Rotate", "Gamma", "", "Watermark**"})
        EXPECT_EQ(filters::FindFilter(other), std::nullopt) << '"' << other << '"';

    std::set<std::string_view> names;
    std::set<FilterKind> kinds;
    for (const auto& entry : filters::kFilterCatalogue) {
        names.insert(entry.name);
        kinds.insert(entry.kind);
    }
    EXPECT_EQ(names.size(), 33u);
    EXPECT_EQ(kinds.size(), 33u);
}

TEST(FilterCatalogue, SettingsRefusalFollowsTheTrailingStar) {
    EXPECT_TRUE(filters::SaysNoSettings("Gray"));
    EXPECT_TRUE(filters::SaysNoSettings("gray"));
    EXPECT_TRUE(filters::SaysNoSettings(""));
    EXPECT_FALSE(filters::SaysNoSettings("Rotate*"));
    EXPECT_FALSE(filters::SaysNoSettings("Unknown*")) << "an unknown starred caption shows nothing";
}
