#include <cstdlib>

#include "imageops/geometry.h"

namespace imageops {
namespace {

int TargetSize(int requested, long long other, long long ownSide, long long otherSide, int current) {
    long long size = current;
    if (requested == -1) size = other * ownSide / otherSide;
    else if (requested != 0) size = std::llabs(static_cast<long long>(requested));
    return static_cast<int>(size < 1 ? 1 : size);
}

// Point sampling: destination (i, j) takes source (Trunc(rx × i), Trunc(ry × j)).
TImageBuffer PointSample(const TImageBuffer& source, int width, int height) {
    TImageBuffer result(width, height, source.PixelFormat());
    result.Palette() = source.Palette();
    const double rx = static_cast<double>(source.Width()) / width;
    const double ry = static_cast<double>(source.Height()) / height;
    const int bits = source.BitCount();
    for (int j = 0; j < height; ++j) {
        const std::uint8_t* in = source.ScanLine(static_cast<int>(ry * j));
        std::uint8_t* out = result.ScanLine(j);
        for (int i = 0; i < width; ++i) {
            const int sx = static_cast<int>(rx * i);
            if (bits == 1) {
                if ((in[sx >> 3] >> (7 - (sx & 7))) & 1) out[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
            } else {
                const int bytes = bits / 8;
                for (int b = 0; b < bytes; ++b) out[i * bytes + b] = in[sx * bytes + b];
            }
        }
    }
    return result;
}

}  // namespace

void Resample(TImageBuffer& image, int width, int height, TResampleFilter filter, const ProgressFn&) {
    if (image.Empty() || (width < 0 && height < 0)) return;
    if (filter != TResampleFilter::rfNone) throw ImageError("Resampling filter not available");
    const int w = TargetSize(width, height, image.Width(), image.Height(), image.Width());
    const int h = TargetSize(height, w, image.Height(), image.Width(), image.Height());
    CheckImageSize(w, h);
    TImageBuffer result = PointSample(image, w, h);
    if (const TImageBuffer* alpha = image.AlphaChannel()) result.SetAlphaChannel(PointSample(*alpha, w, h));
    image.Swap(result);
}

}  // namespace imageops
