// Properties every neighbourhood filter and effect shares: the same result on any number of
// threads, and no fault on degenerate sizes or extreme parameters.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "imageops/blur.h"
#include "imageops/convolution.h"
#include "imageops/edge_shen_castan.h"
#include "imageops/effects_distort.h"
#include "imageops/image_proc.h"
#include "imageops/image_view.h"
#include "imageops/red_eye.h"
#include "imageops/row_bands.h"
#include "imageops/sharpen.h"
#include "test_support.h"

using namespace imageops;
using testing_support::Noise;
using testing_support::SameImage;

namespace {

// The int limits serve as kernel entries, as the divisor and as effect parameters.
constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// Pairs a label printed on failure with a call that changes the image in place.
struct Operation {
    std::string name;
    std::function<void(TImageBuffer&)> run;
};

// The settings are moderate so that each filter does real work on the noise image.
std::vector<Operation> Operations() {
    return {
        {"Blur 3", [](TImageBuffer& i) { Blur(i, 3.0); }},
        {"Sharpen", [](TImageBuffer& i) { Sharpen(i, 20, 6); }},
        {"Edges", [](TImageBuffer& i) { ApplyFilterPreset(i, 2); }},
        {"ShenCastan", [](TImageBuffer& i) { EdgeDetectShenCastan(i, 0.99, 0.9, 7, 0, true); }},
        {"RedEyes", [](TImageBuffer& i) { RemoveRedEyes(i); }},
        {"BumpMap",
         [](TImageBuffer& i) {
             BumpMapping(i, 30, 20, 80, 60, 30, TRGB{200, 255, 90});
         }},
        {"Lens", [](TImageBuffer& i) { Lens(i, 60, 50, 90, 70, 1.7); }},
        {"Wave", [](TImageBuffer& i) { Wave(i, 10, 10, 30, false); }},
    };
}

// Restores the thread count whatever the test does.
class ThreadCount {
public:
    // The count is saved on construction and restored by the destructor, so the global setting is
    // undone even when the test leaves early.
    ThreadCount() : m_saved(WorkerThreads()) {}
    ~ThreadCount() { SetWorkerThreads(m_saved); }

private:
    int m_saved;
};

}  // namespace

// The 301 × 157 odd size makes the two threads' row bands uneven. Each operation runs on its own
// copy with one thread and then with two.
TEST(FiltersAndEffects, SameResultOnOneAndTwoThreads) {
    ThreadCount restore;
    const TImageBuffer source = Noise(301, 157, 11);
    for (const Operation& op : Operations()) {
        TImageBuffer one = source, two = source;
        SetWorkerThreads(1);
        op.run(one);
        SetWorkerThreads(2);
        op.run(two);
        EXPECT_TRUE(SameImage(one, two)) << op.name;
    }
}

TEST(FiltersAndEffects, DegenerateSizesAndExtremeParameters) {
    // Every kernel entry and the divisor sit at int limits, pushing the weighted sums and the
    // division to their extremes.
    TConvKernel extreme;
    for (auto& row : extreme.values) row = {kMax, kMin, kMax};
    extreme.divisor = kMin;
    const std::vector<Operation> extremes = {
        {"Blur 10", [](TImageBuffer& i) { Blur(i, 10.0); }},
        {"Blur huge", [](TImageBuffer& i) { Blur(i, 1e300); }},
        {"Blur tiny", [](TImageBuffer& i) { Blur(i, 1e-300); }},
        {"Sharpen max", [](TImageBuffer& i) { Sharpen(i, kMax, kMax); }},
        {"Sharpen min", [](TImageBuffer& i) { Sharpen(i, kMin, kMin); }},
        {"Kernel extreme", [&](TImageBuffer& i) { ApplyFilter(i, extreme); }},
        {"ShenCastan window", [](TImageBuffer& i) { EdgeDetectShenCastan(i, 0.99, 0.9, 32767, 3, true); }},
        {"ShenCastan odd", [](TImageBuffer& i) { EdgeDetectShenCastan(i, 1e300, -1.0, kMin, kMin, false); }},
        {"ShenCastan b=1", [](TImageBuffer& i) { EdgeDetectShenCastan(i, -5, 1.0, 7, kMax, true); }},
        {"BumpMap max",
         [](TImageBuffer& i) {
             BumpMapping(i, kMin, kMax, 1, -1, kMax, TRGB{255, 0, 255});
         }},
        {"BumpMap min",
         [](TImageBuffer& i) {
             BumpMapping(i, kMax, kMin, kMin, kMax, kMin, TRGB{0, 0, 0});
         }},
        {"Lens 32767", [](TImageBuffer& i) { Lens(i, 0, 0, 32767, 32767, 1.7); }},
        {"Lens max", [](TImageBuffer& i) { Lens(i, kMax, kMin, kMax, kMax, -1e308); }},
        {"Lens centre", [](TImageBuffer& i) { Lens(i, 2, 2, 4, 4, 32767.0 / 10 + 1); }},
        {"Wave max", [](TImageBuffer& i) { Wave(i, kMax, 1, kMax, false); }},
        {"Wave reflective", [](TImageBuffer& i) { Wave(i, kMin, kMin, kMin, true); }},
    };
    struct Size {
        int w, h;
    };
    // The sizes sit below most window sizes and radii: a single pixel, a single row or column, 2 ×
    // 2 and 17 × 3.
    for (Size s : {Size{1, 1}, Size{1, 5}, Size{5, 1}, Size{2, 2}, Size{17, 3}})
        for (const Operation& op : extremes) {
            TImageBuffer image = Noise(s.w, s.h, 3);
            // Only absence of exceptions and an unchanged size are required; the pixel values are
            // not checked.
            EXPECT_NO_THROW(op.run(image)) << op.name << ' ' << s.w << 'x' << s.h;
            EXPECT_EQ(image.Width(), s.w);
            EXPECT_EQ(image.Height(), s.h);
        }
}

TEST(FiltersAndEffects, ProcessorOwnsTheEffectRecordAndGatesFormats) {
    TImageView view;
    // A new processor starts with a lens refraction of 1.7.
    EXPECT_EQ(view.Proc().EffectParams.lensRef, 1.7);
    view.Bitmap() = Noise(9, 7, 1);
    // Shen-Castan through the processor leaves a bilevel pf1g image.
    view.Proc().EdgeDetectShenCastan(0.99, 0.9, 7, 0, true);
    EXPECT_EQ(view.Bitmap().PixelFormat(), TPixelFormat::pf1g);
    view.Proc().Wave(3, 4, 0, false);  // bilevel goes to colour first
    EXPECT_EQ(view.Bitmap().PixelFormat(), TPixelFormat::pf24RGB);
    // With conversion off, Sharpen skips the pf1g bitmap instead of converting it, so the format
    // stays pf1g.
    view.Proc().AutoConvertFormat = false;
    view.Bitmap().Allocate(4, 4, TPixelFormat::pf1g);
    view.Proc().Sharpen(10, 1);
    EXPECT_EQ(view.Bitmap().PixelFormat(), TPixelFormat::pf1g);
}
