#pragma once

// Colour profiles made by LittleCMS for tests: an Adobe RGB (1998) like one above all, and grey
// ones of a plain gamma.

#include <lcms2.h>

#include <cmath>
#include <memory>
#include <vector>

#include "output/codecs/codec_types.h"

namespace icc_fixtures {

using output::codecs::Bytes;

struct ProfileFree {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileFree>;

inline Bytes Saved(void* profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    return bytes;
}

inline void Describe(void* profile, const char* text) {
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
}

// Adobe RGB (1998)'s primaries, white and gamma. With `curvePoints` each curve is a table of
// that many entries (each channel's a little different, so none is shared), which makes a
// profile of several JPEG segments.
inline Bytes AdobeLikeProfile(int curvePoints = 0) {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curves[3];
    for (int c = 0; c < 3; ++c) {
        const double gamma = 563.0 / 256.0 + (curvePoints > 0 ? c * 0.001 : 0.0);
        if (curvePoints == 0) {
            curves[c] = cmsBuildGamma(nullptr, gamma);
            continue;
        }
        std::vector<cmsUInt16Number> table(static_cast<std::size_t>(curvePoints));
        for (int i = 0; i < curvePoints; ++i)
            table[static_cast<std::size_t>(i)] = static_cast<cmsUInt16Number>(
                std::lround(65535.0 * std::pow(static_cast<double>(i) / (curvePoints - 1), gamma)));
        curves[c] = cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(curvePoints), table.data());
    }
    const Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    for (cmsToneCurve* curve : curves) cmsFreeToneCurve(curve);
    Describe(profile.get(), "Adobe RGB (1998)");
    return Saved(profile.get());
}

// A grey profile (D50 white) with this tone curve, which it takes.
inline Bytes GreyProfile(cmsToneCurve* curve, const char* description) {
    const Profile profile(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    Describe(profile.get(), description);
    return Saved(profile.get());
}

// A plain gamma: 1.8 as "Gray Gamma 1.8", 1.0 a linear grey.
inline Bytes GreyProfile(double gamma, const char* description) {
    return GreyProfile(cmsBuildGamma(nullptr, gamma), description);
}

// sRGB's own tone curve: its greys are sRGB's.
inline Bytes SrgbGreyProfile() {
    const double srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return GreyProfile(cmsBuildParametricToneCurve(nullptr, 4, srgb), "sRGB grey");
}

}  // namespace icc_fixtures
