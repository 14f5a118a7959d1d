/*
 * Checks the output format catalogue. Each row's literal must split into a code and a description
 * around " - ". SettingsMark must give "*" on exactly the listed rows. WrittenExtension and
 * FindFormatRow must map row numbers to extensions, with nothing outside the table.
 */
#include "output/format_catalogue.h"

#include <gtest/gtest.h>

using output::SettingsPage;

TEST(FormatCatalogue, RowsSplitTheirLiterals) {
    const auto& rows = output::kFormatRows;
    EXPECT_EQ(rows[0].Code(), "---");
    EXPECT_EQ(rows[0].Description(), "According to the Original Format");
    EXPECT_EQ(rows[9].Code(), "BMP");
    EXPECT_EQ(rows[9].Description(), "OS/2 Bitmap");
    EXPECT_EQ(rows[16].Code(), "J2k");
    EXPECT_EQ(rows[16].Description(), "JPEG2000 Code Stream");
    EXPECT_EQ(rows[18].Code(), "WEBP");
    EXPECT_EQ(rows[18].Description(), "WebP Image");
    EXPECT_EQ(rows[21].Code(), "JXL");
    EXPECT_EQ(rows[21].Description(), "JPEG XL");
    std::string marked;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Checked for every row, not only the sampled ones: " - " must follow the code directly.
        EXPECT_EQ(rows[i].literal.substr(rows[i].Code().size(), 3), " - ") << i;
        if (rows[i].SettingsMark() == "*") marked += std::to_string(i) + " ";
    }
    EXPECT_EQ(marked, "1 2 3 4 7 8 10 15 18 19 20 21 ");
    EXPECT_EQ(rows[7].page, SettingsPage::fpTIFF);
    EXPECT_EQ(rows[15].page, SettingsPage::fpJ2000);
}

TEST(FormatCatalogue, WrittenExtensions) {
    std::string all;
    // Rows -1 and 22 lie outside the table and give empty strings, as does row 0, so the expected
    // text starts with ",," and ends with ",,".
    for (int row = -1; row <= 22; ++row) all += output::WrittenExtension(row) + ",";
    EXPECT_EQ(all, ",,jpg,bmp,png,gif,psd,pdf,tif,pcx,bmp,tga,pxm,ppm,pgm,pbm,jp2,j2k,dcx,webp,avif,heic,jxl,,");
    EXPECT_EQ(output::FindFormatRow(22), nullptr);
    EXPECT_EQ(output::FindFormatRow(-1), nullptr);
}
