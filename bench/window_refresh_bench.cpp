// The main window's after-view refresh on a large JPEG with a five-filter chain (resize,
// contrast, gamma, sharpen, watermark), beside reading that file through the program's reader:
// what a user waits for after clicking an image-list entry.
//   window_refresh_bench JPEG [benchmark options]
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "app/ui/main_window.h"
#include "base/project_dir.h"
#include "filters/ui/filter_list_panel.h"
#include "filters/watermark_settings.h"
#include "imageops/image_buffer.h"
#include "preview/ui/image_file_loader.h"
#include "preview/ui/image_view_widget.h"
#include "preview/ui/preview_panel.h"

namespace {

std::string g_jpeg;

// CPU time of every thread of the process, per iteration: on a machine shared with other work
// the wall time says more about the neighbours than about the code. The refresh spreads its
// rows over the cores, so this is an upper bound of the time alone on one core.
class ProcessCpu {
public:
    ProcessCpu() : m_start(std::clock()) {}
    void Report(benchmark::State& state) const {
        const double ms = 1000.0 * static_cast<double>(std::clock() - m_start) / CLOCKS_PER_SEC;
        state.counters["process_cpu_ms"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
    }

private:
    std::clock_t m_start;
};

void ReadJpeg(benchmark::State& state) {
    imageops::TImageBuffer image;
    const ProcessCpu cpu;
    for (auto _ : state) {
        if (!preview::LoadImageFile(g_jpeg, image)) state.SkipWithError("the file does not decode");
        benchmark::DoNotOptimize(image.ScanLine(0));
    }
    cpu.Report(state);
    state.counters["megapixels"] = image.Width() * static_cast<double>(image.Height()) / 1e6;
}

// A main window on a configuration folder of its own, its before view holding the JPEG.
class Window {
public:
    explicit Window(bool ticked) {
        base::ProjectDir().SetConfigFolder(m_dir.path().toStdString() + "/config");
        std::filesystem::create_directories(base::ProjectDir().ConfigFolder() + "Filters");
        std::ofstream(base::ProjectDir().ConfigFolder() + "Filters/Default.filter") << "x";
        m_form = std::make_unique<app::TForm1>();

        filters::FilterList chain;
        for (const char* caption : {"Resize*", "Contrast*", "Gamma*", "Sharpen*", "Watermark*"})
            chain.Append(caption, ticked);
        m_form->findChild<filters::FilterListPanel*>("FilterListPanel")->SetEntries(chain);
        filters::FilterParams& params = m_form->Params();
        params.resizeWidth = 1920;
        params.resizeHeight = -1;
        params.resample = 5;  // Lanczos3
        params.contrast = 20;
        params.Gamma = 12;
        params.Sharpen1 = 20;
        params.Sharpen2 = 2;
        filters::WatermarkSettings& mark = m_form->Watermark();
        mark.position = 8;
        mark.textEnabled = true;
        mark.text = "Kelvane Photerra";
        mark.fontName = mark.FontNames().empty() ? -1 : 0;
        mark.fontSize = "24";
        mark.fontColor = 0xFFFFFF;
        mark.textOpacity = 70;

        imageops::TImageBuffer image;
        preview::LoadImageFile(g_jpeg, image);
        m_form->PreviewSide().Before().SetImage(image);
    }
    app::TForm1& Form() { return *m_form; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<app::TForm1> m_form;
};

// Exactly what a click on an image-list entry runs after reading the file, and what ticking
// an entry runs: copy into the after view, the chain, the display copy, the count label.
void RefreshAfterView(benchmark::State& state, bool ticked) {
    Window window(ticked);
    const ProcessCpu cpu;
    for (auto _ : state) window.Form().RefreshAfterView();
    cpu.Report(state);
    const imageops::TImageBuffer& after = window.Form().PreviewSide().After().Image();
    state.counters["after_width"] = after.Width();
}

}  // namespace

BENCHMARK(ReadJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(RefreshAfterView, five_filters, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(RefreshAfterView, nothing_ticked, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s JPEG [benchmark options]\n", argv[0]);
        return 2;
    }
    g_jpeg = argv[1];
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PHOTERRA_NO_SPLASH", "1");
    argv[1] = argv[0];
    int count = argc - 1;
    QApplication application(count, argv + 1);
    benchmark::Initialize(&count, argv + 1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
