#pragma once

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "imageops/image_buffer.h"
#include "output/format_catalogue.h"
#include "output/io_params.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;

namespace preview {
class ImageViewWidget;
}

namespace output {

// "Parameters preview": one settings page of an output format, with the preview image as
// "Source:" and as the page's settings would write it as "Result:". The sizes shown come
// from really encoding the preview with the format's writer, and the result view shows those
// bytes decoded again. The record handed in is only copied; the opener takes Values() on OK.
class TFormatSettingsDialog final : public QDialog {
    Q_OBJECT
public:
    // page must not be SettingsPage::None.
    TFormatSettingsDialog(SettingsPage page, const TIOParams& params, const imageops::TImageBuffer& preview,
                          QWidget* parent = nullptr);

    // The record handed in with this page's choices applied.
    TIOParams Values() const;

    // Bytes of the preview as held in memory and as written with the page's settings (-1
    // when the writer refused it; the reason is shown instead).
    std::int64_t OriginalSize() const;
    std::int64_t CompressedSize() const { return m_compressedSize; }
    // Encodes the preview with the current choices now; changes of the controls do it after
    // a short pause, so dragging a slider does not encode at every step.
    void UpdatePreview();

private:
    struct Colours {
        const char* caption;
        int bitsPerSample;
        int samplesPerPixel;
    };

    void BuildQualityPage(const QString& caption, int value, int maximum);
    void BuildCompressionBox(const QStringList& items, int index);
    void BuildColoursBox(std::vector<Colours> choices);
    void BuildFilterBox(TPngFilter filter);
    // The effort of the newer encoders: WebP's method, AVIF's speed, JPEG XL's effort.
    void BuildEffortBox(const QString& caption, int value, int minimum, int maximum);
    void BuildChromaBox(TAvifChroma chroma);
    void BuildLosslessBox(bool lossless);
    void CompressionChange(int index);
    void SchedulePreview() { m_previewTimer.start(); }

    SettingsPage m_page;
    TIOParams m_params;
    imageops::TImageBuffer m_preview;
    std::vector<Colours> m_colourChoices;
    std::int64_t m_compressedSize = -1;
    QTimer m_previewTimer;

    QSlider* m_trackBar = nullptr;
    QSpinBox* m_valueEdit = nullptr;
    QComboBox* m_compression = nullptr;
    QComboBox* m_colours = nullptr;
    QComboBox* m_filter = nullptr;  // the PNG row filter
    QSpinBox* m_effort = nullptr;
    QComboBox* m_chroma = nullptr;
    QCheckBox* m_lossless = nullptr;
    // The colour box was changed: only then does its choice replace the record's depth, so
    // a depth shown by its palette size alone is kept as it was.
    bool m_coloursChosen = false;
    QWidget* m_pageControls = nullptr;
    preview::ImageViewWidget* m_sourceView;
    preview::ImageViewWidget* m_resultView;
    QLabel* m_originalSize;
    QLabel* m_compressedSizeLabel;
};

}  // namespace output
