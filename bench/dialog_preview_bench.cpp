// One live-preview step of each settings dialog on a 24-megapixel picture (6000 × 4000):
// what a user waits for after each keystroke or slider move. Needs a QApplication; runs on
// the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <random>

#include "filters/ui/blur_form.h"
#include "filters/ui/brightness_form.h"
#include "filters/ui/color_form.h"
#include "filters/ui/contrast_form.h"
#include "filters/ui/effect_preview_dialog.h"
#include "filters/ui/gamma_form.h"
#include "filters/ui/hue_form.h"
#include "filters/ui/rotate_form.h"
#include "filters/ui/sharpen_form.h"
#include "preview/ui/image_view_widget.h"

namespace {

using imageops::TImageBuffer;

const TImageBuffer& Picture() {
    static const TImageBuffer picture = [] {
        TImageBuffer image(6000, 4000, imageops::TPixelFormat::pf24RGB);
        std::mt19937 random(1);
        for (int y = 0; y < image.Height(); ++y) {
            std::uint8_t* row = image.ScanLine(y);
            // Smooth gradients with some noise, closer to a photograph than pure noise.
            for (int x = 0; x < image.Width(); ++x) {
                row[3 * x] = static_cast<std::uint8_t>(x / 24 + (random() & 15));
                row[3 * x + 1] = static_cast<std::uint8_t>(y / 16 + (random() & 15));
                row[3 * x + 2] = static_cast<std::uint8_t>((x + y) / 40);
            }
        }
        return image;
    }();
    return picture;
}

// The after pane painted at once, as the screen shows it: the display copy is made on paint.
void Paint(filters::AdjustDialog& form) { form.AfterView().viewport()->repaint(); }

// Types a new value into the dialog's first field each iteration: the change runs the
// preview, then the pane is painted; the slider follows on the key release, left out here.
template <typename Form, typename Open>
void FieldStep(benchmark::State& state, Open open, int low, int high) {
    Form form(nullptr);
    open(form, Picture());
    form.show();
    int value = low;
    for (auto _ : state) {
        value = value >= high ? low : value + 1;
        form.Edit(0)->setText(QString::number(value));
        Paint(form);
    }
}

void Brightness(benchmark::State& state) {
    FieldStep<filters::TBrightnessForm>(
        state, [](auto& f, const TImageBuffer& p) { f.Open(p, 0); }, 1, 100);
}
void Contrast(benchmark::State& state) {
    FieldStep<filters::TContrastForm>(
        state, [](auto& f, const TImageBuffer& p) { f.Open(p, 0); }, 1, 100);
}
void Blur(benchmark::State& state) {
    FieldStep<filters::TBlurForm>(
        state, [](auto& f, const TImageBuffer& p) { f.Open(p, 20); }, 1, 5);
}
void Rotate(benchmark::State& state) {
    FieldStep<filters::TRotateForm>(
        state, [](auto& f, const TImageBuffer& p) { f.Open(p, 0); }, 1, 45);
}
void HueSaturation(benchmark::State& state) {
    FieldStep<filters::THueForm>(
        state, [](auto& f, const TImageBuffer& p) { f.Open(p, 0, 0, 0); }, 1, 100);
}
void ColorBalance(benchmark::State& state) {
    FieldStep<filters::TColorForm>(
        state, [](auto& f, const TImageBuffer& p) { f.Open(p, 0, 0, 0); }, 1, 100);
}
void Sharpen(benchmark::State& state) {
    FieldStep<filters::TSharpenForm>(
        state, [](auto& f, const TImageBuffer& p) { f.Open(p, 1, 4); }, 1, 50);
}
void Gamma(benchmark::State& state) {
    filters::TGammaForm form(nullptr);
    form.Open(Picture(), 10, true, true, true);
    form.show();
    int value = 10;
    for (auto _ : state) {
        value = value >= 30 ? 11 : value + 1;
        form.TrackBar(0)->setValue(value);
        Paint(form);
    }
}

// The effect dialog's preview on its reduced copy, through the page's first spin box.
void Effect(benchmark::State& state, filters::EffectPage page, const char* spin, int low, int high) {
    imageops::TEffectParams params;
    filters::EffectPreviewDialog dialog(Picture(), params, page, nullptr);
    auto* box = dialog.findChild<QSpinBox*>(spin);
    auto* result = dialog.findChild<QWidget*>("ResultView");
    dialog.show();
    int value = low;
    for (auto _ : state) {
        value = value >= high ? low : value + 1;
        box->setValue(value);
        static_cast<QAbstractScrollArea*>(result)->viewport()->repaint();
    }
}

// Opening: the copies into the panes (and the reduction for the reduced group).
void OpenBrightness(benchmark::State& state) {
    for (auto _ : state) {
        filters::TBrightnessForm form(nullptr);
        form.Open(Picture(), 10);
    }
}
void OpenHueSaturation(benchmark::State& state) {
    for (auto _ : state) {
        filters::THueForm form(nullptr);
        form.Open(Picture(), 10, 0, 0);
    }
}

}  // namespace

BENCHMARK(Brightness)->Unit(benchmark::kMillisecond);
BENCHMARK(Contrast)->Unit(benchmark::kMillisecond);
BENCHMARK(Blur)->Unit(benchmark::kMillisecond);
BENCHMARK(Rotate)->Unit(benchmark::kMillisecond);
BENCHMARK(HueSaturation)->Unit(benchmark::kMillisecond);
BENCHMARK(ColorBalance)->Unit(benchmark::kMillisecond);
BENCHMARK(Gamma)->Unit(benchmark::kMillisecond);
BENCHMARK(Sharpen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, Lens, filters::EffectPage::Lens, "Refraction", 1, 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, BumpMap, filters::EffectPage::BumpMap, "SourceQuantity", 0, 100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, Wave, filters::EffectPage::Wave, "Amplitude", 1, 30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, UserFilter, filters::EffectPage::UserFilter, "Kernel11", 1, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenBrightness)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenHueSaturation)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
