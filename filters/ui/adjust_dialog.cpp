/*
 * Builds the shell shared by the adjustment dialogs, with its before and after panes, slider rows
 * and Reset, OK and Cancel. A member calls AddRow after this constructor, and rows are numbered in
 * the order they are added. A slider change goes to TrackBarChange, which writes the field. The
 * field's textChanged runs the member's Edit1Change, which reads the fields and calls RunPreview
 * to redraw the after pane from the before pane's image. A key release in a field goes through
 * eventFilter to EditKeyUp, which moves the slider the other way.
 */
#include "filters/ui/adjust_dialog.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "base/text_convert.h"
#include "base/ui/prompt.h"
#include "imageops/image_view.h"
#include "preview/ui/image_view_widget.h"

namespace filters {
namespace {

// Width in pixels of every number field.
constexpr int kEditWidth = 41;

// A typed decimal as a slider position in tenths, truncated toward zero. The product is
// nudged to the nearest whole number when it lies within rounding noise of one, so 2.3 gives
// 23 and not 22; out-of-range magnitudes are cut long before they could overflow an int.
int Tenths(double value) {
    // Clamping keeps the later cast inside int range: 1e12 typed becomes 1e9 tenths.
    const double scaled = std::clamp(value * 10, -1e9, 1e9);
    const double nearest = std::round(scaled);
    // The tolerance grows with the magnitude. A value that is not near a whole number, such as
    // -0.35 (scaled to -3.5), truncates toward zero to -3.
    if (std::abs(scaled - nearest) < 1e-9 * std::max(1.0, std::abs(scaled))) return static_cast<int>(nearest);
    return static_cast<int>(std::trunc(scaled));
}

// With autoDefault off, a focused push button does not become the default button.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// With resizable set, the panes and dialog only have a minimum size and can grow. Without it, both
// are fixed.
AdjustDialog::AdjustDialog(QWidget* parent, const QString& title, const QString& groupCaption, bool resizable)
    : QDialog(parent) {
    setWindowTitle(title);
    m_group = new QGroupBox(groupCaption, this);
    m_group->setObjectName("GroupBox1");

    auto* label1 = new QLabel("Before", m_group);
    label1->setObjectName("Label1");
    label1->setAlignment(Qt::AlignCenter);
    auto* label2 = new QLabel("After", m_group);
    label2->setObjectName("Label2");
    label2->setAlignment(Qt::AlignCenter);
    m_imageView1 = new preview::ImageViewWidget(m_group);
    m_imageView1->setObjectName("ImageView1");
    m_imageView2 = new preview::ImageViewWidget(m_group);
    m_imageView2->setObjectName("ImageView2");
    for (preview::ImageViewWidget* view : {m_imageView1, m_imageView2}) {
        if (resizable)
            view->setMinimumWidth(kPaneWidth);
        else
            view->setFixedWidth(kPaneWidth);
        view->setMinimumHeight(120);
    }

    auto* panes = new QGridLayout;
    panes->addWidget(label1, 0, 0);
    panes->addWidget(label2, 0, 1);
    panes->addWidget(m_imageView1, 1, 0);
    panes->addWidget(m_imageView2, 1, 1);
    panes->setRowStretch(1, 1);
    // One grid for the rows, so sliders of captions of different widths start, and have their
    // zero points, at the same place.
    m_rowsLayout = new QGridLayout;
    m_rowsLayout->setColumnStretch(1, 1);
    m_extraRow = new QHBoxLayout;
    // The panes get the stretch, so any extra height goes to the images and not to the rows.
    auto* groupLayout = new QVBoxLayout(m_group);
    groupLayout->addLayout(panes, 1);
    groupLayout->addLayout(m_rowsLayout);
    groupLayout->addLayout(m_extraRow);

    QPushButton* reset = Button(this, "Button3", "Reset");
    QPushButton* ok = Button(this, "Button1", "OK");
    QPushButton* cancel = Button(this, "Button2", "Cancel");
    // This order is the Tab order that showEvent gives the buttons.
    m_buttons = {reset, ok, cancel};
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reset);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* root = new QVBoxLayout(this);
    root->addWidget(m_group, 1);
    root->addLayout(buttons);

    // The member's reset moves sliders, and each change rewrites its field and so reruns the
    // preview.
    connect(reset, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (resizable)
        resize(640, 480);
    else
        setFixedSize(632, 453);
}

// The row number is the count of rows already added, so the first call makes row 0 with TrackBar1
// and Edit1. The event filter is what routes key releases to EditKeyUp.
void AdjustDialog::AddRow(const SliderRowSpec& shape) {
    const int row = static_cast<int>(m_rows.size());
    const QString number = QString::number(row + 1);
    auto* caption = new QLabel(shape.caption, m_group);
    caption->setObjectName("RowLabel" + number);
    auto* slider = new QSlider(Qt::Horizontal, m_group);
    slider->setObjectName("TrackBar" + number);
    slider->setRange(shape.minimum, shape.maximum);
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setTickInterval(shape.tickStep);
    slider->setPageStep(shape.pageStep);
    // The value is set before any connection exists, so the initial position does not overwrite
    // shape.text.
    slider->setValue(shape.position);
    auto* edit = new QLineEdit(shape.text, m_group);
    edit->setObjectName("Edit" + number);
    edit->setFixedWidth(kEditWidth);
    edit->installEventFilter(this);
    m_rows.push_back({shape, slider, edit});

    m_rowsLayout->addWidget(caption, row, 0);
    m_rowsLayout->addWidget(slider, row, 1);
    m_rowsLayout->addWidget(edit, row, 2);

    // Every field's textChanged runs the same Edit1Change, which reads all fields and not just
    // this one.
    connect(slider, &QSlider::valueChanged, this, [this, row] { TrackBarChange(row); });
    connect(edit, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
}

void AdjustDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The members add their rows after the buttons were made: Tab reaches the buttons last,
    // as they stand under the rows.
    QWidget* last = nullptr;
    // The walk keeps the last widget in the focus chain that is not a button. The buttons are then
    // chained after it in m_buttons order.
    for (QWidget* widget = nextInFocusChain(); widget != this; widget = widget->nextInFocusChain())
        if (std::find(m_buttons.begin(), m_buttons.end(), widget) == m_buttons.end()) last = widget;
    for (QPushButton* button : m_buttons) {
        if (last) QWidget::setTabOrder(last, button);
        last = button;
    }
}

// at() throws std::out_of_range for a row that was never added.
QSlider* AdjustDialog::TrackBar(int row) const { return m_rows.at(static_cast<std::size_t>(row)).slider; }
QLineEdit* AdjustDialog::Edit(int row) const { return m_rows.at(static_cast<std::size_t>(row)).edit; }
int AdjustDialog::Position(int row) const { return TrackBar(row)->value(); }

// A decimal row shows tenths, so position 15 gives FloatToStr(1.5).
QString AdjustDialog::PositionText(int row, int position) const {
    if (m_rows.at(static_cast<std::size_t>(row)).shape.decimal)
        return QString::fromStdString(base::FloatToStr(position * 0.1));
    return QString::number(position);
}

void AdjustDialog::SetText(int row, const QString& text) { Edit(row)->setText(text); }
void AdjustDialog::SetPosition(int row, int position) { TrackBar(row)->setValue(position); }

// The blockers restore signal delivery when they go out of scope, after both writes.
void AdjustDialog::WriteQuietly(int row, int position, const QString& text) {
    const QSignalBlocker sliderBlocker(TrackBar(row));
    const QSignalBlocker editBlocker(Edit(row));
    TrackBar(row)->setValue(position);
    Edit(row)->setText(text);
}

// The new text fires textChanged, so a slider move also reruns the preview.
void AdjustDialog::TrackBarChange(int row) { SetText(row, PositionText(row, Position(row))); }

void AdjustDialog::EditKeyUp(int row) {
    const Row& r = m_rows.at(static_cast<std::size_t>(row));
    int typed;
    if (r.shape.decimal) {
        const std::optional<double> value = ReadFloat(row);
        if (!value) return;
        typed = Tenths(*value);
    } else {
        const std::optional<int> value = ReadInt(row);
        if (!value) return;
        typed = *value;
    }
    // setValue clamps to the range. With -100..100, typing 250 leaves the slider at 100, and the
    // field is then rewritten to "100".
    r.slider->setValue(typed);
    // The slider kept its position although the typed value lies beyond its range: show
    // what it holds, so the field never claims a value OK cannot store.
    if (typed != r.slider->value()) SetText(row, PositionText(row, r.slider->value()));
}

// The base filter's result is returned, so the key release still reaches the field.
bool AdjustDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease)
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].edit == watched) EditKeyUp(static_cast<int>(i));
    return QDialog::eventFilter(watched, event);
}

void AdjustDialog::MarkField(QLineEdit* edit, const QString& error) {
    // A red field instead of a message box: a box per keystroke would pile up while a
    // negative number or a decimal is being typed.
    edit->setStyleSheet(error.isEmpty() ? QString() : QStringLiteral("QLineEdit { background-color: #ffc0c0; }"));
    edit->setToolTip(error);
}

// A successful read clears any earlier red mark, so a corrected field returns to normal.
std::optional<int> AdjustDialog::ReadInt(int row) {
    QLineEdit* edit = Edit(row);
    try {
        const int value = base::StrToInt(edit->text().toStdString());
        MarkField(edit, {});
        return value;
    } catch (const base::ConvertError& error) {
        MarkField(edit, QString::fromStdString(error.what()));
        return std::nullopt;
    }
}

std::optional<double> AdjustDialog::ReadFloat(int row) {
    QLineEdit* edit = Edit(row);
    try {
        const double value = base::StrToFloat(edit->text().toStdString());
        MarkField(edit, {});
        return value;
    } catch (const base::ConvertError& error) {
        MarkField(edit, QString::fromStdString(error.what()));
        return std::nullopt;
    }
}

// The before pane's image is copied first, so each preview starts from the unchanged picture and
// not from the previous result.
void AdjustDialog::RunPreview(const std::function<void(imageops::TImageProc&)>& apply) {
    preview::ImageViewWidget& after = *m_imageView2;
    after.ReplaceImage(m_imageView1->Image());
    try {
        apply(after.View().Proc());
    } catch (const std::exception& error) {
        // Only a result over the pixel limit gets here (a rotation of a huge picture); the
        // pane shows the unchanged copy.
        base::ShowException(this, QString::fromStdString(error.what()));
    }
    // Called on both paths, so the pane repaints even when apply threw.
    after.ImageChanged();
}

// The height is -1, so the reduced copy keeps its aspect ratio. The after pane starts with the
// full image, but the first RunPreview replaces it with the reduced copy.
void AdjustDialog::LoadReducedPanes(const imageops::TImageBuffer& before) {
    m_imageView1->ReplaceImage(before);
    m_imageView1->View().Proc().Resample(kPaneWidth, -1, imageops::TResampleFilter::rfLanczos3);
    m_imageView1->ImageChanged();
    m_imageView2->SetImage(before);
}

// The after pane is left as it is. The member's first preview fills it from this pane.
void AdjustDialog::LoadFullPanes(const imageops::TImageBuffer& before) {
    m_imageView1->ReplaceImage(before);
    // A 4000×3000 picture is wide and is resampled to 1200 across with the height following. A
    // 1000×1000 picture is untouched, and a square one counts as wide.
    if (std::max(before.Width(), before.Height()) > kFullPreviewSide) {
        const bool wide = before.Width() >= before.Height();
        m_imageView1->View().Proc().Resample(wide ? kFullPreviewSide : -1, wide ? -1 : kFullPreviewSide,
                                             imageops::TResampleFilter::rfLanczos3);
    }
    m_imageView1->ImageChanged();
}

}  // namespace filters
