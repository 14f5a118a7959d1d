/*
 * Makes the photographs behind the orientation and colour-profile screenshots by painting scenes
 * with QPainter and encoding them as JPEG at a fixed quality. The portrait is rotated before
 * encoding, and Exiv2 then tags it in place, so it must be saved before SetOrientation reopens it.
 * The patches scene has its sRGB values converted by Little CMS into a profile built here, and
 * that profile's bytes are embedded in the encoded file. Little CMS profile handles are held in
 * unique_ptrs with a deleter that closes them, so they are released on every exit.
 */
#include "scripts/screenshot_photos.h"

#include <lcms2.h>

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <memory>

#include "output/codecs/colour_profile.h"
#include "output/codecs/jpeg.h"
#include "output/codecs/profile_embed.h"
#include "preview/ui/qimage_convert.h"

namespace screenshots {
namespace {

using output::codecs::Bytes;

// Closes a Little CMS profile when its owning unique_ptr goes out of scope, so a profile is freed
// even when a later step throws.
struct ProfileFree {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileFree>;

Bytes Saved(void* profile) {
    // Two calls: the first, with a null buffer, only reports the serialised size into size; the
    // second fills a buffer of exactly that size.
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    return bytes;
}

// Adobe RGB (1998)'s primaries, D65 white and gamma 563/256, named as the camera makers name it.
Profile AdobeRgb() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    // One curve serves all three channels; it is freed right after creating the profile, which
    // keeps its own copy.
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(gamma);
    // The description tag holds the name that viewers show for the profile; cmsWriteTag stores a
    // copy, so the list can be freed at once.
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Adobe RGB (1998)");
    cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    return profile;
}

void Save(const std::filesystem::path& file, const Bytes& bytes) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // SetOrientation or any other reader opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Jpeg(const QImage& picture) {
    output::TIOParams params;
    // Quality is fixed so that every run produces comparable fixtures; FromQImage turns the
    // painting into the buffer type the codec takes.
    params.JPEG_QUALITY = 92;
    return output::codecs::WriteJpeg(preview::FromQImage(picture), params);
}

// A portrait scene whose top cannot be mistaken: sky above, ground below, an arrow and a word.
QImage Portrait() {
    QImage picture(480, 720, QImage::Format_RGB888);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The sky fills rows 0 to 519 and the ground the remaining 200 rows, which together cover the
    // full height of 720.
    QLinearGradient sky(0, 0, 0, 520);
    sky.setColorAt(0, QColor(40, 110, 200));
    sky.setColorAt(1, QColor(190, 220, 245));
    painter.fillRect(0, 0, 480, 520, sky);
    painter.fillRect(0, 520, 480, 200, QColor(70, 130, 50));
    painter.setBrush(QColor(250, 215, 80));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(370, 110), 55, 55);
    painter.setBrush(QColor(150, 60, 40));
    painter.drawRect(90, 400, 160, 150);
    painter.setBrush(QColor(90, 40, 30));
    painter.drawPolygon(QPolygon({{70, 400}, {170, 310}, {270, 400}}));
    QPainterPath arrow;
    // The arrow points up: its tip is at y 230, and the shaft runs down to 470 between x 335 and
    // 385.
    arrow.addPolygon(QPolygonF({{360, 230}, {430, 330}, {385, 330}, {385, 470}, {335, 470}, {335, 330}, {290, 330}}));
    painter.fillPath(arrow, Qt::white);
    painter.setPen(Qt::white);
    painter.setFont(QFont("DejaVu Sans", 44, QFont::Bold));
    painter.drawText(QRect(0, 620, 480, 90), Qt::AlignCenter, "TOP ^");
    return picture;
}

// Saturated patches (red, green, blue, yellow, cyan, magenta), a ramp through every hue and a
// grey ramp, in sRGB: colours that an Adobe RGB file holds well away from their sRGB values.
QImage Patches() {
    // RGB888 stores three 8-bit bytes per pixel, which matches TYPE_RGB_8 in InProfile, so its
    // rows can be transformed in place.
    QImage picture(720, 480, QImage::Format_RGB888);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    const QColor patches[] = {QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(0, 0, 255),
                              QColor(255, 255, 0), QColor(0, 255, 255), QColor(255, 0, 255)};
    // Six 120-pixel patches exactly fill the 720 width across the top 240 rows.
    for (int i = 0; i < 6; ++i) painter.fillRect(i * 120, 0, 120, 240, patches[i]);
    QLinearGradient hues(0, 0, 720, 0);
    // The stops run from 0 to 1 in sixths; the modulo brings the last hue back to 0, so the ramp
    // ends red as it starts (for i 6, 360 % 360 gives 0).
    for (int i = 0; i <= 6; ++i) hues.setColorAt(i / 6.0, QColor::fromHsv(i * 60 % 360, 255, 255));
    // The hue ramp takes rows 240 to 379, and the grey ramp the last 100 rows.
    painter.fillRect(0, 240, 720, 140, hues);
    QLinearGradient greys(0, 0, 720, 0);
    greys.setColorAt(0, Qt::black);
    greys.setColorAt(1, Qt::white);
    painter.fillRect(0, 380, 720, 100, greys);
    return picture;
}

// The picture's sRGB colours as the values of the profile's space.
QImage InProfile(QImage picture, void* profile) {
    // The picture arrives by value, so only this copy is rewritten; relative colorimetric intent
    // maps sRGB white to the target profile's white.
    const Profile srgb(cmsCreate_sRGBProfile());
    cmsHTRANSFORM transform =
        cmsCreateTransform(srgb.get(), TYPE_RGB_8, profile, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    // Each scanline is converted onto itself; the count is in pixels, not bytes.
    for (int y = 0; y < picture.height(); ++y)
        cmsDoTransform(transform, picture.scanLine(y), picture.scanLine(y),
                       static_cast<cmsUInt32Number>(picture.width()));
    cmsDeleteTransform(transform);
    return picture;
}

void SetOrientation(const std::filesystem::path& file, std::uint16_t orientation) {
    auto image = Exiv2::ImageFactory::open(file.string());
    // Existing metadata is read first, so writing keeps it and only adds or replaces these three
    // tags.
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Photerra";
    exif["Exif.Image.Model"] = "Screenshot camera";
    exif["Exif.Image.Orientation"] = orientation;
    image->writeMetadata();
}

}  // namespace

// In the profile file the pixel values are already in the new profile's space, so only a reader
// that applies the embedded profile shows the patches' intended colours.
void WritePhotoFixtures(const std::filesystem::path& folder) {
    // Stored turned a quarter left, so that orientation 6 (a quarter right) stands it upright.
    Save(folder / "portrait.jpg", Jpeg(Portrait().transformed(QTransform().rotate(-90))));
    SetOrientation(folder / "portrait.jpg", 6);

    // The profile is serialised once, and the same bytes that are embedded in the JPEG describe
    // the conversion made by InProfile.
    const Profile adobe = AdobeRgb();
    const Bytes icc = Saved(adobe.get());
    Bytes file = Jpeg(InProfile(Patches(), adobe.get()));
    output::codecs::EmbedProfile(output::codecs::WriteJpeg, file, icc);
    Save(folder / "adobe-rgb.jpg", file);
    // The sRGB profile is written as its own file, next to the photographs.
    Save(folder / "srgb.icc", output::codecs::SrgbProfile());
}

}  // namespace screenshots
