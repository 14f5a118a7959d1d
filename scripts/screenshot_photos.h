#pragma once

#include <filesystem>

namespace screenshots {

// Two photographs for the pictures of upright turning and colour profiles, made afresh:
// portrait.jpg, an upright portrait stored lying on its side with EXIF Orientation 6, and
// adobe-rgb.jpg, saturated patches and ramps stored as Adobe RGB (1998) values with that
// profile embedded; beside them srgb.icc, for ImageMagick to show a file through its profile.
// Needs a QGuiApplication (the scenes are painted with Qt).
void WritePhotoFixtures(const std::filesystem::path& folder);

}  // namespace screenshots
