#pragma once

#include <QDialog>

#include "filters/ui/effect_page.h"
#include "imageops/effect_params.h"
#include "imageops/image_buffer.h"

class QCheckBox;

namespace imageops {
class TImageView;
}
namespace preview {
class ImageViewWidget;
}

namespace filters {

// "Previews": one effect page initialised from an effect parameter record, with a "Source:"
// and a "Result:" view. The preview works on a copy of the image reduced to the views' scale,
// with positions and sizes scaled to match, so it stays quick on large pictures. OK writes
// the page's values back into the record; Cancel leaves the record as it was.
class EffectPreviewDialog final : public QDialog {
    Q_OBJECT
public:
    EffectPreviewDialog(const imageops::TImageBuffer& image, imageops::TEffectParams& params, EffectPage page,
                        QWidget* parent);
    ~EffectPreviewDialog() override;

    // The record values the page shows now, written into the record on OK.
    void WriteBack(imageops::TEffectParams& params) const;
    const imageops::TImageBuffer& Result() const;
    // Recomputes the result from the page (the "&Preview" button; automatic while "Lock
    // Preview" is checked).
    void Preview();

private:
    // Page values from a record (also what "Reset" goes back to).
    void ShowParams(const imageops::TEffectParams& params);
    void Changed();

    imageops::TEffectParams m_opened;  // the page as it opened: what "Reset" goes back to
    imageops::TEffectParams m_values;  // the page's values, kept in record form
    double m_scale;                    // reduced copy / image
    imageops::TImageBuffer m_source;   // the reduced copy the preview starts from
    imageops::TImageBuffer m_openedSource;

    EffectPageWidget* m_page;
    preview::ImageViewWidget* m_sourceView;
    preview::ImageViewWidget* m_resultView;
    QCheckBox* m_lockPreview;
};

// Opens the dialog on the view's image and its processor's effect record; true when it was
// closed with OK (the record then holds the page's values). The view's image is left as it
// is: the caller refreshes the view from its own source afterwards.
bool ShowPreviews(imageops::TImageView& view, EffectPage page, QWidget* parent);

}  // namespace filters
