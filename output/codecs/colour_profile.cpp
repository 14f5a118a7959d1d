/*
 * Wraps LittleCMS for the codecs: profiles are opened from memory, classified by colour space,
 * compared with LittleCMS's built-in sRGB, and turned into transforms that convert whole pictures
 * in place or single rows on demand. Transforms to sRGB come from one process-wide cache guarded
 * by a mutex and handed out as shared_ptr, so an evicted one lives on while a converter still
 * holds it. CmykToSrgb shares that cache, while LinearRec2020ToProfile builds its own transform
 * into the file's profile.
 */
#include "output/codecs/colour_profile.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <numeric>

#include "imageops/byte_lut.h"
#include "imageops/row_bands.h"
#include "output/codecs/codec_image.h"

namespace output::codecs {
namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

// A profile is at least its 128-byte header and a tag count.
Profile Open(ByteView icc) {
    // Shorter data cannot be a profile; the upper bound exists because LittleCMS takes the length
    // as a 32-bit count.
    if (icc.size() < 132 || icc.size() > std::numeric_limits<cmsUInt32Number>::max()) return {};
    return Profile(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
}

// Transforms to sRGB made for one profile and one input layout. Making one costs about a
// millisecond (LittleCMS joins the curves and matrices first), so a run over many files of the
// same camera keeps the last few. They are made without LittleCMS's one-pixel cache, which is
// what lets several threads use one transform at once.
class TransformCache {
public:
    // Entries match on both the profile's bytes and the input layout, since one profile yields
    // different transforms for RGB, grey or CMYK rows.
    std::shared_ptr<void> Get(ByteView icc, cmsUInt32Number inputFormat) {
        const std::lock_guard lock(m_mutex);
        for (const Entry& entry : m_entries)
            if (entry.inputFormat == inputFormat && std::ranges::equal(entry.profile, icc)) return entry.transform;
        const Profile source = Open(icc);
        const Profile srgb(cmsCreate_sRGBProfile());
        // On any failure nothing is cached, so the same bad profile is tried again on the next
        // call.
        if (!source || !srgb) return {};
        void* made =
            cmsCreateTransform(source.get(), inputFormat, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
        if (!made) return {};
        std::shared_ptr<void> transform(made, [](void* t) { cmsDeleteTransform(t); });
        // New transforms go to the front and the back one is dropped once four are kept; a hit
        // does not move its entry, so the one dropped is the one made earliest.
        if (m_entries.size() == kKept) m_entries.pop_back();
        m_entries.push_front({Bytes(icc.begin(), icc.end()), inputFormat, transform});
        return transform;
    }

private:
    static constexpr std::size_t kKept = 4;
    struct Entry {
        Bytes profile;
        cmsUInt32Number inputFormat;
        std::shared_ptr<void> transform;
    };
    std::mutex m_mutex;
    std::deque<Entry> m_entries;
};

std::shared_ptr<void> TransformToSrgb(ByteView icc, cmsUInt32Number inputFormat) {
    static TransformCache cache;
    return cache.Get(icc, inputFormat);
}

// Compares one XYZ colourant tag of two profiles, each component within 0.002; a tag missing from
// either profile counts as different.
bool SameColorant(void* a, void* b, cmsTagSignature tag) {
    const auto* x = static_cast<const cmsCIEXYZ*>(cmsReadTag(a, tag));
    const auto* y = static_cast<const cmsCIEXYZ*>(cmsReadTag(b, tag));
    constexpr double kTolerance = 0.002;
    return x && y && std::abs(x->X - y->X) <= kTolerance && std::abs(x->Y - y->Y) <= kTolerance &&
           std::abs(x->Z - y->Z) <= kTolerance;
}

// Within half an 8-bit step at 33 points: the curves of compact sRGB profiles (tables of a
// few dozen entries, parametric curves) pass, a gamma of 2.2 does not.
bool SameCurve(void* a, cmsTagSignature aTag, void* b, cmsTagSignature bTag) {
    const auto* x = static_cast<const cmsToneCurve*>(cmsReadTag(a, aTag));
    const auto* y = static_cast<const cmsToneCurve*>(cmsReadTag(b, bTag));
    if (!x || !y) return false;
    // Samples 0, 1/32, …, 1; the allowed gap of 0.5/255 is about 0.00196 on the 0..1 scale.
    for (int i = 0; i <= 32; ++i) {
        const float v = static_cast<float>(i) / 32.0f;
        if (std::abs(cmsEvalToneCurveFloat(x, v) - cmsEvalToneCurveFloat(y, v)) > 0.5f / 255.0f) return false;
    }
    return true;
}

bool ConvertFromRgb(imageops::TImageBuffer& image, ByteView icc) {
    // The transform is asked for first, so an unusable RGB profile gives false even for a picture
    // that would be left alone.
    const std::shared_ptr<void> transform = TransformToSrgb(icc, TYPE_BGR_8);
    if (!transform) return false;
    // Other formats and empty pictures count as converted; pf24RGB rows are transformed in place
    // as B, G, R bytes, the layout the transform was made for.
    if (image.PixelFormat() != imageops::TPixelFormat::pf24RGB || image.Empty()) return true;
    const auto width = static_cast<cmsUInt32Number>(image.Width());
    imageops::ForEachRowBand(image.Height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) cmsDoTransform(transform.get(), image.ScanLine(y), image.ScanLine(y), width);
    });
    return true;
}

// A grey profile has one curve, so its conversion is a table: the sRGB grey of each value.
bool ConvertFromGrey(imageops::TImageBuffer& image, ByteView icc) {
    const std::shared_ptr<void> transform = TransformToSrgb(icc, TYPE_GRAY_8);
    if (!transform) return false;
    // Runs the 256 grey levels through the transform once, giving the sRGB colour of each;
    // afterwards only that table touches the pixels.
    imageops::ByteLut grey{};
    std::iota(grey.begin(), grey.end(), std::uint8_t{0});
    std::array<imageops::TRGB, 256> srgb{};
    cmsDoTransform(transform.get(), grey.data(), srgb.data(), static_cast<cmsUInt32Number>(srgb.size()));
    // sRGB's greys have equal channels give or take rounding; green carries most of the lightness.
    std::ranges::transform(srgb, grey.begin(), &imageops::TRGB::g);
    using imageops::TPixelFormat;
    const TPixelFormat format = image.PixelFormat();
    // Palette pictures are converted through their palette entries alone; the indices stay as they
    // are.
    if (format == TPixelFormat::pf8p) {
        for (imageops::TRGB& entry : image.Palette()) entry = {grey[entry.b], grey[entry.g], grey[entry.r]};
        return true;
    }
    if ((format != TPixelFormat::pf8g && format != TPixelFormat::pf24RGB && format != TPixelFormat::pf32RGB) ||
        image.Empty())
        return true;
    // Every byte of a row is a sample (pf32RGB's unused fourth byte goes through too, harmlessly).
    const std::size_t bytes = static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(image.BitCount() / 8);
    imageops::ForEachRowBand(image.Height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            std::uint8_t* row = image.ScanLine(y);
            for (std::size_t i = 0; i < bytes; ++i) row[i] = grey[row[i]];
        }
    });
    return true;
}

}  // namespace

ProfileSpace SpaceOfProfile(ByteView icc) {
    const Profile profile = Open(icc);
    if (!profile) return ProfileSpace::Other;
    const cmsColorSpaceSignature space = cmsGetColorSpace(profile.get());
    return space == cmsSigRgbData    ? ProfileSpace::Rgb
           : space == cmsSigCmykData ? ProfileSpace::Cmyk
           : space == cmsSigGrayData ? ProfileSpace::Grey
                                     : ProfileSpace::Other;
}

bool UsesProfile(const imageops::TImageBuffer& decoded, ByteView icc) {
    // An RGB profile is taken whatever the picture's format; a grey one only for a bilevel or
    // all-grey pf24RGB picture; CMYK and unopenable profiles never.
    switch (SpaceOfProfile(icc)) {
        case ProfileSpace::Rgb:
            return true;
        case ProfileSpace::Grey:
            return decoded.PixelFormat() == imageops::TPixelFormat::pf1g ||
                   (decoded.PixelFormat() == imageops::TPixelFormat::pf24RGB && AllGrey(decoded));
        case ProfileSpace::Other:
        case ProfileSpace::Cmyk:
            break;
    }
    return false;
}

bool IsSrgbProfile(ByteView icc) {
    const Profile profile = Open(icc);
    if (!profile) return false;
    const cmsColorSpaceSignature space = cmsGetColorSpace(profile.get());
    if (space != cmsSigRgbData && space != cmsSigGrayData) return false;
    const Profile srgb(cmsCreate_sRGBProfile());
    if (space == cmsSigGrayData) return SameCurve(profile.get(), cmsSigGrayTRCTag, srgb.get(), cmsSigGreenTRCTag);
    for (const cmsTagSignature tag : {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag})
        if (!SameColorant(profile.get(), srgb.get(), tag)) return false;
    for (const cmsTagSignature tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag})
        if (!SameCurve(profile.get(), tag, srgb.get(), tag)) return false;
    return true;
}

std::string ProfileDescription(ByteView icc) {
    const Profile profile = Open(icc);
    if (!profile) return {};
    // The buffer's last byte is forced to end the string, so at most 255 characters come back, and
    // trailing spaces and line ends are then dropped.
    std::array<char, 256> text{};
    cmsGetProfileInfoASCII(profile.get(), cmsInfoDescription, "en", "US", text.data(),
                           static_cast<cmsUInt32Number>(text.size()));
    text.back() = '\0';
    std::string description(text.data());
    while (!description.empty() && (description.back() == ' ' || description.back() == '\n')) description.pop_back();
    return description;
}

const Bytes& SrgbProfile() {
    // Built once, on first use: a save with no buffer asks LittleCMS for the size, a second save
    // fills the buffer, which is then cut to the size written. A failure at either step leaves the
    // profile empty for the rest of the run.
    static const Bytes bytes = [] {
        const Profile srgb(cmsCreate_sRGBProfile());
        cmsUInt32Number size = 0;
        if (!srgb || !cmsSaveProfileToMem(srgb.get(), nullptr, &size)) return Bytes();
        Bytes saved(size);
        if (!cmsSaveProfileToMem(srgb.get(), saved.data(), &size)) return Bytes();
        saved.resize(size);
        return saved;
    }();
    return bytes;
}

bool ConvertToSrgb(imageops::TImageBuffer& image, ByteView icc) {
    switch (SpaceOfProfile(icc)) {
        case ProfileSpace::Rgb:
            return ConvertFromRgb(image, icc);
        case ProfileSpace::Grey:
            return ConvertFromGrey(image, icc);
        case ProfileSpace::Other:
        case ProfileSpace::Cmyk:
            break;
    }
    return false;
}

CmykToSrgb::CmykToSrgb(ByteView icc, bool inverted) {
    // Any other profile leaves m_transform empty, which Usable reports; the inverted case uses
    // LittleCMS's reversed-ink CMYK layout.
    if (SpaceOfProfile(icc) == ProfileSpace::Cmyk)
        m_transform = TransformToSrgb(icc, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8);
}

LinearRec2020ToProfile::LinearRec2020ToProfile(ByteView icc, int channels) {
    const Profile target = SpaceOfProfile(icc) == ProfileSpace::Rgb ? Open(icc) : Profile();
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    // Rec. 2020's red, green and blue chromaticities with the D65 white and curves of gamma 1, so
    // the source profile takes linear light.
    const cmsCIExyYTRIPLE primaries{{0.708, 0.292, 1.0}, {0.170, 0.797, 1.0}, {0.131, 0.046, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    const Profile source(linear ? cmsCreateRGBProfile(&d65, &primaries, curves) : nullptr);
    if (linear) cmsFreeToneCurve(linear);
    if (!target || !source) return;
    // Floats go through the matrices unclipped (a curve of gamma 1 is LittleCMS's one curve
    // that extends below 0), so the colours of the profile's own gamut come back as they went in.
    void* made = cmsCreateTransform(source.get(), channels == 4 ? TYPE_RGBA_FLT : TYPE_RGB_FLT, target.get(),
                                    TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    if (made) m_transform.reset(made, [](void* t) { cmsDeleteTransform(t); });
}

// Converts width pixels of one row; the transform is made without LittleCMS's one-pixel cache, so
// several threads may call this at once on different rows.
void LinearRec2020ToProfile::Convert(const float* linear, imageops::TRGB* out, int width) const {
    cmsDoTransform(m_transform.get(), linear, out, static_cast<cmsUInt32Number>(width));
}

void CmykToSrgb::Convert(const std::uint8_t* cmyk, imageops::TRGB* out, int width) const {
    cmsDoTransform(m_transform.get(), cmyk, out, static_cast<cmsUInt32Number>(width));
}

}  // namespace output::codecs
