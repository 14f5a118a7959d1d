/*
 * Distorts an elliptical region of a 24-bit image as if seen through a lens. Each pixel inside the
 * ellipse is replaced by a source pixel found by refracting a ray through a half-ellipsoid
 * surface. Pixels are read from an unmodified copy, so earlier writes never feed later ones. Rows
 * are processed in bands that report progress.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imageops/effects_distort.h"
#include "imageops/operation_support.h"

namespace imageops {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Where a ray at offset a from the lens axis, leaving a surface of height z, comes from.
// At the rim (z = 0 on the axis) the angles are undefined: the ray passes straight.
double Refract(double a, double z, double index) {
    // theta is the surface angle at offset a. Snell's law with |index| gives phi, and the ray is
    // shifted sideways by z*tan(phi).
    const double theta = kPi / 2 - std::acos(a / std::sqrt(a * a + z * z));
    const double phi = theta - std::asin(std::sin(theta) / std::fabs(index));
    const double bent = a - z * std::tan(phi);
    return std::isfinite(bent) ? bent : a;
}

int ClampToImage(std::int64_t v, int size) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, size - 1)); }

}  // namespace

void Lens(TImageBuffer& image, int centreX, int centreY, int width, int height, double refraction,
          const ProgressFn& progress) {
    // A refraction strictly between -1 and 1, or NaN, does nothing. A negative value makes the
    // surface inward (z < 0).
    if (image.Empty() || !(refraction >= 1 || refraction <= -1)) return;
    RequireFormat(image, kLensFormats, "Lens");
    const int w = image.Width();
    const int h = image.Height();
    // The bounds are clamped in 64-bit so centre ± half size cannot overflow. A region wholly
    // outside the image collapses to right <= left and returns.
    const int left = ClampToImage(static_cast<std::int64_t>(centreX) - width / 2, w);
    const int top = ClampToImage(static_cast<std::int64_t>(centreY) - height / 2, h);
    const int right = ClampToImage(static_cast<std::int64_t>(centreX) + width / 2, w);
    const int bottom = ClampToImage(static_cast<std::int64_t>(centreY) + height / 2, h);
    if (right <= left || bottom <= top) return;
    const double rx = (right - left) / 2.0;
    const double ry = (bottom - top) / 2.0;
    const double r = std::min(rx, ry);
    const double rx2 = rx * rx, ry2 = ry * ry, r2 = r * r;
    const TImageBuffer source = CopyPixels(image);
    ForEachRowBand(
        bottom - top,
        [&](int begin, int end) {
            for (int j = begin; j < end; ++j) {
                // Coordinates are taken at pixel centres, with y pointing up and the origin at the
                // ellipse's centre.
                const double y = -(j - ry) - 0.5;
                const double y2 = y * y;
                TRGB* out = image.RgbLine(top + j) + left;
                for (int i = 0; i < right - left; ++i) {
                    const double x = i - rx + 0.5;
                    const double x2 = x * x;
                    if (!(ry2 - ry2 * x2 / rx2 > y2)) continue;  // outside the ellipse
                    double z = std::sqrt((1 - x2 / rx2 - y2 / ry2) * r2);
                    if (refraction < 0) z = -z;
                    const int sx = left + ClampTrunc(Refract(x, z, refraction) + rx, 0, w - 1 - left);
                    const int sy = top + ClampTrunc(-Refract(y, z, refraction) + ry, 0, h - 1 - top);
                    out[i] = source.RgbLine(sy)[sx];
                }
            }
        },
        progress);
}

}  // namespace imageops
