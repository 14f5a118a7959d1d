#include "app/photo_options.h"

#include <gtest/gtest.h>

#include "base/text_convert.h"
#include "test_support.h"

using app::PhotoOptions;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// A Config.ini written before these options existed means what it meant, with pictures turned
// upright; storing them adds their keys and leaves every other line alone.
TEST(PhotoOptions, OldFilesGetTheDefaultsAndStoringAddsOnlyTheNewKeys) {
    TempDir dir;
    const std::string old = "[Other]\nImageDir=/pics/\n[Config]\nSaveIndex=2\nRenameStr=Trip\n";
    WriteFile(dir / "Config.ini", old);
    EXPECT_EQ(app::LoadPhotoOptions(dir / "Config.ini"), (PhotoOptions{.turnUpright = true, .keepFileDates = false}));
    EXPECT_EQ(app::LoadPhotoOptions(dir / "missing.ini"), PhotoOptions{});

    const PhotoOptions changed{.turnUpright = false,
                               .keepFileDates = true,
                               .colourProfiles = app::ColourProfiles::ConvertToSrgb,
                               .metadata = app::MetadataUse::KeepWithoutLocation};
    app::StorePhotoOptions(dir / "Config.ini", changed);
    EXPECT_EQ(ReadFile(dir / "Config.ini"), old + "TurnUpright=0\nKeepFileDates=1\nColourProfiles=1\nMetadata=2\n");
    EXPECT_EQ(app::LoadPhotoOptions(dir / "Config.ini"), changed);

    // A choice a later version may add is not taken for one of ours.
    WriteFile(dir / "Config.ini", "[Config]\nColourProfiles=7\nMetadata=3\n");
    EXPECT_EQ(app::LoadPhotoOptions(dir / "Config.ini"), PhotoOptions{});

    WriteFile(dir / "Config.ini", "[Config]\nTurnUpright=yes\n");
    EXPECT_THROW(app::LoadPhotoOptions(dir / "Config.ini"), base::ConvertError);
}
