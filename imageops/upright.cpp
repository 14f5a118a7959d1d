#include "imageops/upright.h"

#include "imageops/geometry.h"

namespace imageops {
namespace {

// Exact quarter turns: no blending, so the background never shows.
void QuarterTurns(TImageBuffer& image, int counterClockwise) {
    Rotate(image, 90.0 * counterClockwise, false, TAntialiasMode::amFast, 0);
}

}  // namespace

void TurnUpright(TImageBuffer& image, int orientation) {
    switch (orientation) {
        case 2:
            Flip(image, TFlipDir::fdHorizontal);
            break;
        case 3:
            Flip(image, TFlipDir::fdHorizontal);
            Flip(image, TFlipDir::fdVertical);
            break;
        case 4:
            Flip(image, TFlipDir::fdVertical);
            break;
        case 5:  // a clockwise turn, then left and right exchanged
            QuarterTurns(image, -1);
            Flip(image, TFlipDir::fdHorizontal);
            break;
        case 6:
            QuarterTurns(image, -1);
            break;
        case 7:  // a clockwise turn, then top and bottom exchanged
            QuarterTurns(image, -1);
            Flip(image, TFlipDir::fdVertical);
            break;
        case 8:
            QuarterTurns(image, 1);
            break;
        default:
            break;
    }
}

}  // namespace imageops
