/*
 * Runs the effect preview dialog. It makes a reduced 24-bit RGB copy of the image, builds the
 * chosen effect page, and redraws the result view from that copy when the page reports a change or
 * the user asks for a preview. m_values holds the live parameters, m_opened the values as the page
 * first showed them, and m_source the copy the effect is applied to; Reset restores m_source and
 * m_values from their opened snapshots. ShowPreviews runs the dialog modally and copies the page's
 * values into the view's record only on OK.
 */
#include "filters/ui/effect_preview_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

#include "imageops/geometry.h"
#include "imageops/image_view.h"
#include "imageops/pixel_convert.h"
#include "preview/ui/image_view_widget.h"

namespace filters {
namespace {

using imageops::TImageBuffer;

// The reduced copy the preview works on fits this box.
constexpr int kPreviewSide = 480;

// Returns a copy that fits the preview box and sets scale to the factor applied. A 1920x1080 image
// gives scale 480/1920 = 0.25 and a 480x270 copy, while a 300x200 image keeps scale 1 and is not
// resampled. An empty image gives scale 1 and an empty copy.
TImageBuffer ReducedCopy(const TImageBuffer& image, double& scale) {
    TImageBuffer copy = image;
    if (copy.Empty()) {
        scale = 1;
        return copy;
    }
    scale = std::min(1.0, static_cast<double>(kPreviewSide) / std::max(copy.Width(), copy.Height()));
    if (scale < 1) {
        // std::max(1, ...) keeps a thin image from collapsing: 4000x2 scales by 0.12, and 2 * 0.12
        // rounds to a height of 0 without it.
        const int width = std::max(1, static_cast<int>(std::lround(copy.Width() * scale)));
        const int height = std::max(1, static_cast<int>(std::lround(copy.Height() * scale)));
        imageops::Resample(copy, width, height, imageops::TResampleFilter::rfTriangle);
    }
    // Every copy leaves as 24-bit RGB, whatever format the image had.
    if (copy.PixelFormat() != imageops::TPixelFormat::pf24RGB)
        imageops::ConvertPixelFormat(copy, imageops::TPixelFormat::pf24RGB);
    return copy;
}

}  // namespace

EffectPreviewDialog::EffectPreviewDialog(const TImageBuffer& image, imageops::TEffectParams& params, EffectPage page,
                                         QWidget* parent)
    : QDialog(parent), m_values(params) {
    setObjectName("PreviewsForm");
    setWindowTitle("Previews");
    setSizeGripEnabled(true);
    m_source = ReducedCopy(image, m_scale);
    // Kept apart from m_source, which the "<<" button may overwrite, so that Reset can return to
    // the first reduced copy.
    m_openedSource = m_source;
    std::unique_ptr<EffectPageWidget> pageWidget = EffectPageWidget::Make(page, {m_values, m_opened, m_source});
    // Open gets the full image's width and height, not the reduced copy's.
    pageWidget->Open(m_values, image.Width(), image.Height());
    // Taken after Open has run, so Reset returns to the values the page actually opened with.
    m_opened = m_values;

    auto* sourceLabel = new QLabel("Source:", this);
    auto* resultLabel = new QLabel("Result:", this);
    m_sourceView = new preview::ImageViewWidget(this);
    m_sourceView->setObjectName("SourceView");
    m_resultView = new preview::ImageViewWidget(this);
    m_resultView->setObjectName("ResultView");
    // The previews are what the dialog is for: a page never squeezes them below this.
    for (preview::ImageViewWidget* view : {m_sourceView, m_resultView}) view->setMinimumHeight(160);
    auto* views = new QGridLayout;
    views->addWidget(sourceLabel, 0, 0);
    views->addWidget(resultLabel, 0, 1);
    views->addWidget(m_sourceView, 1, 0);
    views->addWidget(m_resultView, 1, 1);
    views->setRowStretch(1, 1);

    auto* pages = new QTabWidget(this);
    pages->setObjectName("PageControl1");
    // addTab makes the tab widget the page's Qt parent, so the unique_ptr gives up ownership and
    // m_page stays a non-owning pointer.
    m_page = pageWidget.release();
    pages->addTab(m_page, m_page->objectName());
    connect(m_page, &EffectPageWidget::Changed, this, &EffectPreviewDialog::Changed);
    connect(m_page, &EffectPageWidget::PreviewRequested, this, &EffectPreviewDialog::Preview);

    m_lockPreview = new QCheckBox("Lock Preview", this);
    m_lockPreview->setObjectName("LockPreview");
    // Starts locked, so every change previews at once; unticking stops automatic previews, and
    // ticking again previews once.
    m_lockPreview->setChecked(true);
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // With autoDefault off, none of these buttons becomes the default just by taking focus, so
        // Enter in a page control does not press them.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* previewButton = button("PreviewButton", "&Preview");
    QPushButton* toSource = button("ResultToSourceButton", "<<");
    QPushButton* reset = button("ResetButton", "Reset");
    QPushButton* ok = button("OkButton", "OK");
    QPushButton* cancel = button("CancelButton", "Cancel");
    toSource->setToolTip("The result becomes the new source");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_lockPreview);
    buttons->addWidget(previewButton);
    buttons->addWidget(toSource);
    buttons->addStretch();
    buttons->addWidget(reset);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* root = new QVBoxLayout(this);
    pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    root->addLayout(views, 1);
    root->addWidget(pages);
    root->addLayout(buttons);

    connect(previewButton, &QPushButton::clicked, this, &EffectPreviewDialog::Preview);
    // The current result replaces the source, so effects can be stacked: the next Preview applies
    // the page to the already changed copy.
    connect(toSource, &QPushButton::clicked, this, [this] {
        m_source = m_resultView->Image();
        m_sourceView->SetImage(m_source);
    });
    // Restores the first source and the opened values, then previews whether or not the lock is
    // on.
    connect(reset, &QPushButton::clicked, this, [this] {
        m_source = m_openedSource;
        m_sourceView->SetImage(m_source);
        ShowParams(m_opened);
        Preview();
    });
    connect(m_lockPreview, &QCheckBox::toggled, this, [this](bool on) {
        if (on) Preview();
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_sourceView->SetImage(m_source);
    ShowParams(m_values);
    Preview();

    // The 536x421 size is scaled by logical DPI relative to 96; at 144 DPI the dialog opens at
    // 804x631.
    const double dpi = logicalDpiX() / 96.0;
    resize(static_cast<int>(536 * dpi), static_cast<int>(421 * dpi));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

EffectPreviewDialog::~EffectPreviewDialog() = default;

void EffectPreviewDialog::ShowParams(const imageops::TEffectParams& params) {
    // ShowValues takes no record, so the record to show is placed in m_values before it runs.
    m_values = params;
    m_page->ShowValues();
}

void EffectPreviewDialog::Changed() {
    // The controls are copied into m_values first, so any preview that follows uses the edited
    // values.
    m_page->WriteBack(m_values);
    if (m_lockPreview->isChecked()) Preview();
}

void EffectPreviewDialog::WriteBack(imageops::TEffectParams& params) const { m_page->WriteBack(params); }

void EffectPreviewDialog::Preview() {
    // Each preview starts from a fresh copy of m_source, so repeated previews do not pile up; an
    // empty source shows an empty result.
    TImageBuffer result = m_source;
    if (!result.Empty()) m_page->ApplyTo(result, m_values, m_scale);
    m_resultView->SetImage(result);
}

// This is the result computed on the reduced copy, not a full-size image.
const TImageBuffer& EffectPreviewDialog::Result() const { return m_resultView->Image(); }

// The dialog edits its own copy of the record; the view's processor record is written only after
// OK, through WriteBack.
bool ShowPreviews(imageops::TImageView& view, EffectPage page, QWidget* parent) {
    imageops::TEffectParams& params = view.Proc().EffectParams;
    EffectPreviewDialog dialog(view.Bitmap(), params, page, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.WriteBack(params);
    return true;
}

}  // namespace filters
