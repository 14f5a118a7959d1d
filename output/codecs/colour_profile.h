#pragma once

#include <memory>
#include <string>

#include "output/codecs/codec_types.h"

// ICC colour profiles through LittleCMS: what a profile describes, and the conversions the
// readers and writers need (to sRGB, the colours every untagged picture is taken to be in).

namespace output::codecs {

// What kind of picture data a profile describes; Other also for bytes LittleCMS cannot open.
enum class ProfileSpace { Other, Rgb, Cmyk, Grey };
ProfileSpace SpaceOfProfile(ByteView icc);

// Whether the program takes a decoded picture (pf24RGB or pf1g) to be in the colours of the
// profile its file carries: an RGB one, or a grey one on a grey picture. A grey profile on a
// colour picture is its maker's mistake, and the picture is taken as untagged.
bool UsesProfile(const imageops::TImageBuffer& decoded, ByteView icc);

// Whether an RGB profile gives the colours of sRGB closely enough that converting 8-bit
// pictures through it would move no value by more than rounding: its primaries, white point and
// tone curves are compared with sRGB's. A grey profile passes when its tone curve is sRGB's:
// its greys are sRGB's greys. A file tagged this way needs no conversion.
bool IsSrgbProfile(ByteView icc);

// The profile's description as its makers named it ("Adobe RGB (1998)"); empty when it has none.
std::string ProfileDescription(ByteView icc);

// sRGB's own profile as LittleCMS builds it, for files converted to sRGB that say so.
const Bytes& SrgbProfile();

// Converts a pf24RGB picture in place from the colours of an RGB profile to sRGB (perceptual
// intent, which for the usual matrix profiles is relative colorimetric), over row bands on the
// operation's threads. Pictures of other pixel formats are left as they are (black and white
// are the same in every RGB space).
// Through a grey profile, every 8-bit sample (grey values, palette entries, and each channel of
// a picture that became colour after it was read) goes from the profile's tone curve to the
// sRGB grey of the same lightness, so a grey picture stays grey; bilevel pictures are left.
// False, the picture untouched, for a profile that is not an RGB or grey one LittleCMS can
// convert from.
bool ConvertToSrgb(imageops::TImageBuffer& image, ByteView icc);

// Converts rows of CMYK bytes (4 per pixel) to sRGB through a CMYK profile. Adobe's
// applications store the inks inverted (255 = no ink); `inverted` says the rows are so.
class CmykToSrgb {
public:
    CmykToSrgb(ByteView icc, bool inverted);
    // False for a profile that is not a CMYK one LittleCMS can use: Convert must not be called.
    bool Usable() const { return m_transform != nullptr; }
    // May run on several threads at once.
    void Convert(const std::uint8_t* cmyk, imageops::TRGB* out, int width) const;

private:
    std::shared_ptr<void> m_transform;
};

// Converts rows of linear-light floats in the primaries of Rec. 2020 (a gamut wide enough for
// Adobe RGB and Display P3) into the 8-bit colours of an RGB profile: how a JPEG XL picture
// coded in its perceptual space comes back in the colours of the profile it was made in.
class LinearRec2020ToProfile {
public:
    // `channels` is 3, or 4 when each pixel's alpha follows (and is left to the caller).
    LinearRec2020ToProfile(ByteView icc, int channels);
    // False for a profile that is not an RGB one LittleCMS can use: Convert must not be called.
    bool Usable() const { return m_transform != nullptr; }
    // May run on several threads at once.
    void Convert(const float* linear, imageops::TRGB* out, int width) const;

private:
    std::shared_ptr<void> m_transform;
};

}  // namespace output::codecs
