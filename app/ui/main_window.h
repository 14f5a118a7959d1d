#pragma once

#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filters/filter_params.h"

class QSplitter;

namespace base {
class TProjectDir;
}  // namespace base
namespace imageops {
class TImageBuffer;
class TImageView;
}  // namespace imageops
namespace imagelist {
class ImageListPanel;
}
namespace filters {
class FilterListPanel;
class PresetStore;
class TextRaster;
class WatermarkSettings;
}  // namespace filters
namespace preview {
class PreviewPanel;
}
namespace output {
struct BatchChain;
}

namespace app {

// The main window: the image list (upper left), the filter list (lower left) and the
// before/after previews with "Process Files" (right).
class TForm1 final : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Where the windows built elsewhere plug in. The chain applier starts as ApplyFilterChain;
    // without an opener the viewer and the output window do not open.
    using ChainApplier = std::function<void(imageops::TImageView& after)>;
    void SetChainApplier(ChainApplier apply) { m_applyChain = std::move(apply); }
    void SetViewerOpener(std::function<void()> open) { m_openViewer = std::move(open); }
    // Receives the before view's image as the output window's preview.
    void SetOutputOpener(std::function<void(const imageops::TImageBuffer& preview)> open) {
        m_openOutput = std::move(open);
    }

    // Image-list click: loads the current entry into the before view unless it is the one
    // clicked last, and then refreshes the after view while tracking is on.
    void ListView1Click();
    // The next click loads the current entry even when it is the one clicked last.
    void ForgetLastClicked() { m_lastClickedIndex = -1; }
    // Off while the viewer shows the before image alone: clicks then load the before view only.
    void SetAfterViewTracking(bool on) { m_afterViewTracking = on; }
    // Copies the before view's image into the after view, applies the filter chain to it and
    // counts the ticked filters into the filter count label.
    void RefreshAfterView();

    // Settings on the current filter-list entry: opens its dialog and, on OK, stores the
    // values, ticks the entry and refreshes the after view.
    void SpeedButton11Click();
    // Save Filter: the Save Filter dialog, which saves through SavePreset.
    void SaveFilterClick();
    // Load Filter: the Load Filter dialog, then the preset it chose, then a fresh after view
    // whatever happened in it.
    void LoadFilterClick();

    // The presets of the configuration folder's Filters folder.
    const filters::PresetStore& Presets() const;
    // Writes the after view's effect record, the watermark settings, the filter list and the
    // parameter set as one preset; throws when a file cannot be written.
    void SavePreset(const std::filesystem::path& filterFile);
    // Reads a whole preset into those four; when any part fails it throws and none changes.
    // The caller refreshes the after view.
    void LoadPreset(const std::filesystem::path& filterFile);

    imagelist::ImageListPanel& ImageListSide() const { return *m_imageList; }
    preview::PreviewPanel& PreviewSide() const { return *m_previews; }
    // The filter chain of the list, the parameter set and the watermark settings applied to
    // a view, with the view's own effect record.
    void ApplyFilterChain(imageops::TImageView& view);
    // The program-wide filter parameter set, and the watermark settings that the watermark
    // window edits; presets load and save both.
    filters::FilterParams& Params() { return m_params; }
    filters::WatermarkSettings& Watermark() { return *m_watermark; }
    const filters::TextRaster& Raster() const { return *m_textRaster; }

    // The image list's entries, top to bottom.
    const std::vector<std::string>& ImageEntries() const;
    // What a run applies to every file, taken now: the list's ticks, the parameter set, the
    // after view's effect record and the watermark settings.
    output::BatchChain ChainSnapshot();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void FormDestroy();
    void BuildMenus();
    std::filesystem::path ConfigIni() const;
    void ListView1DblClick();
    void SpeedButton14Click();

    base::TProjectDir* m_projectDir = nullptr;
    imagelist::ImageListPanel* m_imageList = nullptr;
    filters::FilterListPanel* m_filterList = nullptr;
    preview::PreviewPanel* m_previews = nullptr;
    QSplitter* m_sides = nullptr;  // the lists | the previews
    QSplitter* m_lists = nullptr;  // the image list over the filter list
    std::unique_ptr<filters::TextRaster> m_textRaster;
    std::unique_ptr<filters::WatermarkSettings> m_watermark;
    struct PresetParts;
    std::unique_ptr<PresetParts> m_presets;
    ChainApplier m_applyChain;
    std::function<void()> m_openViewer;
    std::function<void(const imageops::TImageBuffer&)> m_openOutput;
    filters::FilterParams m_params;
    int m_lastClickedIndex = -1;
    bool m_afterViewTracking = true;
};

}  // namespace app
