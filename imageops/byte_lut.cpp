#include "imageops/byte_lut.h"

#include "imageops/bgr_block_masks.h"
#include "imageops/colour_math.h"
#include "imageops/cpu_paths.h"

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace imageops {

int RoundToByte(double x) {
    if (!(x > 0)) return 0;
    if (x >= 255) return 255;
    return Round(x);
}

namespace {

void ApplyToRow(std::uint8_t* p, int width, const ByteLut& red, const ByteLut& green, const ByteLut& blue) {
    for (std::uint8_t* const stop = p + 3 * static_cast<std::ptrdiff_t>(width); p != stop; p += 3) {
        p[0] = blue[p[0]];
        p[1] = green[p[1]];
        p[2] = red[p[2]];
    }
}

#ifdef __x86_64__
// The byte-by-byte loop above is held to one store per byte, three times slower than copying
// the picture. With AVX-512 VBMI a 256-entry table is four registers, and two two-register
// byte permutes look up 64 bytes at once; each channel's table is applied to the whole vector
// and the channel masks pick the right result for each byte.
struct VectorLut {
    __m512i quarter[4];
};

[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline __m512i Lookup(const VectorLut& lut, __m512i v) {
    const __m512i low = _mm512_permutex2var_epi8(lut.quarter[0], v, lut.quarter[1]);
    const __m512i high = _mm512_permutex2var_epi8(lut.quarter[2], v, lut.quarter[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

[[gnu::target("avx512f,avx512bw,avx512vbmi")]] void ApplyToRowVbmi(std::uint8_t* p, int width, const ByteLut& red,
                                                                   const ByteLut& green, const ByteLut& blue) {
    VectorLut tables[3];  // blue, green, red: the order of the bytes of a pixel
    const ByteLut* luts[3] = {&blue, &green, &red};
    for (int c = 0; c < 3; ++c)
        for (int q = 0; q < 4; ++q) tables[c].quarter[q] = _mm512_loadu_si512(luts[c]->data() + 64 * q);
    const std::ptrdiff_t bytes = 3 * static_cast<std::ptrdiff_t>(width);
    std::ptrdiff_t i = 0;
    for (int phase = 0; i + 64 <= bytes; i += 64, phase = phase == 2 ? 0 : phase + 1) {
        const __m512i v = _mm512_loadu_si512(p + i);
        __m512i out = Lookup(tables[2], v);
        out = _mm512_mask_blend_epi8(kBgrBlockMasks[phase][0], out, Lookup(tables[0], v));
        out = _mm512_mask_blend_epi8(kBgrBlockMasks[phase][1], out, Lookup(tables[1], v));
        _mm512_storeu_si512(p + i, out);
    }
    // i is a multiple of 64 bytes, not always of a pixel: finish byte by byte.
    for (; i < bytes; ++i) p[i] = (*luts[i % 3])[p[i]];
}
#endif

void ApplyToRowBest(std::uint8_t* p, int width, const ByteLut& red, const ByteLut& green, const ByteLut& blue) {
#ifdef __x86_64__
    if (UseVectorIsa(VectorIsa::Avx512Vbmi)) return ApplyToRowVbmi(p, width, red, green, blue);
#endif
    ApplyToRow(p, width, red, green, blue);
}

}  // namespace

void ApplyLuts(TImageBuffer& image, const ByteLut& red, const ByteLut& green, const ByteLut& blue,
               const ProgressFn& progress) {
    ForEachRowBand(
        image.Height(),
        [&](int begin, int end) {
            for (int y = begin; y < end; ++y) ApplyToRowBest(image.ScanLine(y), image.Width(), red, green, blue);
        },
        progress);
}

}  // namespace imageops
