/*
 * Builds the resize dialog and converts between its controls and ResizeValues. Open copies the
 * incoming values into the controls and also keeps the whole struct in m_opened. Values starts
 * from that copy and overwrites only the fields the current mode uses, so the other mode's numbers
 * come back unchanged. accept checks exactly the fields Values will convert before it lets the
 * dialog close. The mode box switches which fields are enabled through ModeChange. The fixed-size
 * list and the swap button only rewrite the width and height boxes.
 */
#include "filters/ui/resize_form.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "base/text_convert.h"
#include "filters/ui/field_check.h"

namespace filters {
namespace {

// SizeValue compares against this word exactly, and accept passes it to CheckIntegerFields as the
// one non-number allowed in the size fields.
constexpr const char* kAuto = "Auto";

// Two arrows, one up and one down, for the swap button.
QIcon SwapIcon() {
    QPixmap pixmap(20, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(52, 72, 96), 2));
    painter.drawLine(7, 6, 7, 34);
    painter.drawLine(13, 6, 13, 34);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(52, 72, 96));
    painter.drawPolygon(QPolygonF({QPointF(7, 2), QPointF(2.5, 10), QPointF(11.5, 10)}));
    painter.drawPolygon(QPolygonF({QPointF(13, 38), QPointF(8.5, 30), QPointF(17.5, 30)}));
    return QIcon(pixmap);
}

// Exactly "Auto" gives -1. Any other text goes to base::StrToInt, which throws ConvertError for
// text that is not a whole number. Values lets that exception pass to its caller.
int SizeValue(const QComboBox* box) {
    const QString text = box->currentText();
    if (text == kAuto) return -1;
    return base::StrToInt(text.toStdString());
}

}  // namespace

TResizeForm::TResizeForm(QWidget* parent) : QDialog(parent) {
    setObjectName("ResizeForm");
    setWindowTitle("Resize Settings");

    auto* sizes = new QGroupBox("Resize", this);
    sizes->setObjectName("GroupBox1");
    // The items follow kResizeWidthHeight, kResizeLongestSide, kResizeShortestSide.
    m_modeBox = new QComboBox(sizes);
    m_modeBox->setObjectName("ModeBox");
    m_modeBox->addItems({"Width and height", "Longest side", "Shortest side"});
    m_comboBox2 = new QComboBox(sizes);
    m_comboBox2->setObjectName("ComboBox2");
    // The fixed sizes are split at their "x", so each keeps exactly one blank on either side.
    m_comboBox2->addItems({"", "320 x 240", "400 x 300", "640 x 480", "800 x 600", "1024 x 768", "1280 x 800",
                           "1280 x 1024", "1366 x 768", "1440 x 900", "1680 x 1050", "1600 x 1200", "1920 x 1080",
                           "1920 x 1200"});
    // The list starts with no current entry. Index 0 is the blank item, which ComboBox2Change
    // ignores.
    m_comboBox2->setCurrentIndex(-1);
    m_comboBox3 = new QComboBox(sizes);
    m_comboBox3->setObjectName("ComboBox3");
    m_comboBox3->setEditable(true);
    // With NoInsert, a typed size becomes the current text but is never added as an item. The item
    // list therefore stays the built-in sizes, and SpeedButton1Click swaps only those lists.
    m_comboBox3->setInsertPolicy(QComboBox::NoInsert);
    m_comboBox3->addItems(
        {kAuto, "320", "400", "640", "800", "1024", "1280", "1280", "1366", "1440", "1680", "1600", "1920"});
    m_comboBox4 = new QComboBox(sizes);
    m_comboBox4->setObjectName("ComboBox4");
    m_comboBox4->setEditable(true);
    m_comboBox4->setInsertPolicy(QComboBox::NoInsert);
    m_comboBox4->addItems(
        {kAuto, "240", "300", "480", "600", "768", "800", "1024", "768", "900", "1050", "1080", "1200"});
    m_speedButton1 = new QToolButton(sizes);
    m_speedButton1->setObjectName("SpeedButton1");
    m_speedButton1->setIcon(SwapIcon());
    m_speedButton1->setIconSize(QSize(20, 40));
    m_speedButton1->setAutoRaise(true);
    m_speedButton1->setToolTip("Swap width and height");

    m_sideBox = new QComboBox(sizes);
    m_sideBox->setObjectName("SideBox");
    m_sideBox->setEditable(true);
    m_sideBox->setInsertPolicy(QComboBox::NoInsert);
    m_sideBox->addItems({"320", "480", "640", "800", "1024", "1280", "1600", "1920", "2048", "2560", "3840"});
    m_noEnlarge = new QCheckBox("Do not enlarge", sizes);
    m_noEnlarge->setObjectName("NoEnlarge");
    m_noEnlarge->setToolTip("A picture already at or below the size is left as it is");

    auto* grid = new QGridLayout(sizes);
    grid->addWidget(new QLabel("Resize by:", sizes), 0, 0);
    grid->addWidget(m_modeBox, 0, 1);
    grid->addWidget(new QLabel("Fixed size:", sizes), 1, 0);
    grid->addWidget(m_comboBox2, 1, 1);
    grid->addWidget(new QLabel("Width:", sizes), 2, 0);
    grid->addWidget(m_comboBox3, 2, 1);
    grid->addWidget(new QLabel("Height:", sizes), 3, 0);
    grid->addWidget(m_comboBox4, 3, 1);
    // The swap button spans the width and height rows and sits beside both fields.
    grid->addWidget(m_speedButton1, 2, 2, 2, 1);
    grid->addWidget(new QLabel("Side:", sizes), 4, 0);
    grid->addWidget(m_sideBox, 4, 1);
    grid->addWidget(m_noEnlarge, 5, 1);
    grid->setColumnStretch(1, 1);

    auto* settings = new QGroupBox("Settings", this);
    settings->setObjectName("GroupBox2");
    m_comboBox1 = new QComboBox(settings);
    m_comboBox1->setObjectName("ComboBox1");
    // The index is the resampling filter handed to the chain.
    m_comboBox1->addItems({"None", "Triangle", "Hermite", "Bell", "BSpline", "Lanczos3", "Mitchell"});
    auto* settingsRow = new QHBoxLayout(settings);
    settingsRow->addWidget(new QLabel("Resampling:", settings));
    settingsRow->addWidget(m_comboBox1, 1);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("Button1");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Button2");
    // Neither button becomes the default when it takes the focus.
    for (QPushButton* button : {ok, cancel}) button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* root = new QVBoxLayout(this);
    root->addWidget(sizes);
    root->addWidget(settings);
    root->addStretch();
    root->addLayout(buttons);
    // Taller than the two-size dialog by the mode, side and enlarge rows.
    setFixedSize(392, 380);

    // activated fires only on the user's pick, and fires again when the same entry is chosen.
    // Picking a size a second time therefore refills both fields after they were edited by hand.
    connect(m_comboBox2, &QComboBox::activated, this, &TResizeForm::ComboBox2Change);
    connect(m_speedButton1, &QToolButton::clicked, this, &TResizeForm::SpeedButton1Click);
    connect(m_modeBox, &QComboBox::currentIndexChanged, this, &TResizeForm::ModeChange);
    // addItems already made item 0 current before this connect, so no change signal fires on its
    // own. The direct call sets the field states for the width-and-height mode.
    ModeChange(kResizeWidthHeight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TResizeForm::Open(const ResizeValues& values) {
    // The full set of values is kept so that Values can hand back the fields of the mode that is
    // not in use exactly as they were opened.
    m_opened = values;
    m_comboBox3->setCurrentText(values.width == -1 ? QString(kAuto) : QString::number(values.width));
    m_comboBox4->setCurrentText(values.height == -1 ? QString(kAuto) : QString::number(values.height));
    // A filter index outside the list falls back to 0, "None". For example, 9 against the 7 items
    // gives 0.
    m_comboBox1->setCurrentIndex(values.resample >= 0 && values.resample < m_comboBox1->count() ? values.resample : 0);
    // A mode this dialog does not know (a hand-edited preset) resizes by width and height.
    m_modeBox->setCurrentIndex(
        values.mode == kResizeLongestSide || values.mode == kResizeShortestSide ? values.mode : kResizeWidthHeight);
    // A side of 0 or less shows an empty field rather than a number.
    m_sideBox->setCurrentText(values.side > 0 ? QString::number(values.side) : QString());
    m_noEnlarge->setChecked(values.noEnlarge);
}

ResizeValues TResizeForm::Values() const {
    const int mode = m_modeBox->currentIndex();
    // Starting from the opened copy is what leaves the unused mode's fields untouched.
    ResizeValues values = m_opened;
    values.mode = mode;
    values.resample = m_comboBox1->currentIndex();
    values.noEnlarge = m_noEnlarge->isChecked();
    if (mode == kResizeWidthHeight) {
        values.width = SizeValue(m_comboBox3);
        values.height = SizeValue(m_comboBox4);
    } else {
        // In width-and-height mode this branch is skipped, so the opened side passes through
        // unchanged, even if the side field holds text that would not convert.
        values.side = base::StrToInt(m_sideBox->currentText().toStdString());
    }
    return values;
}

void TResizeForm::accept() {
    // The fields checked match the ones Values converts in each mode. Width and height may hold
    // "Auto"; the side must be a whole number.
    const bool checked = m_modeBox->currentIndex() == kResizeWidthHeight
                             ? CheckIntegerFields({m_comboBox3->lineEdit(), m_comboBox4->lineEdit()}, kAuto)
                             : CheckIntegerFields({m_sideBox->lineEdit()});
    if (checked) QDialog::accept();
}

void TResizeForm::ModeChange(int mode) {
    // bySides is true only in width-and-height mode. In that mode the fixed sizes, width, height
    // and swap button are enabled and the side field is disabled; in the other modes it is the
    // reverse.
    const bool bySides = mode == kResizeWidthHeight;
    for (QWidget* field : std::initializer_list<QWidget*>{m_comboBox2, m_comboBox3, m_comboBox4, m_speedButton1})
        field->setEnabled(bySides);
    m_sideBox->setEnabled(!bySides);
}

void TResizeForm::ComboBox2Change(int index) {
    // Index 0 is the blank entry and -1 means nothing is chosen, so neither changes the fields.
    if (index <= 0) return;
    const QString item = m_comboBox2->itemText(index);
    const qsizetype x = item.indexOf('x');
    if (x < 0) return;
    // This parse relies on exactly one blank on each side of the "x". For "1024 x 768" the x is at
    // index 5, left(4) gives "1024" and mid(7) gives "768". A part that does not convert becomes
    // 0.
    const int width = base::StrToIntDef(item.left(x - 1).toStdString(), 0);
    const int height = base::StrToIntDef(item.mid(x + 2).toStdString(), 0);
    m_comboBox3->setCurrentText(QString::number(width));
    m_comboBox4->setCurrentText(QString::number(height));
}

void TResizeForm::SpeedButton1Click() {
    QStringList widths, heights;
    // Both item lists and both current texts are captured before clear() resets the boxes. The
    // lists and the texts then trade places, so width 1024 and height 768 become width 768 and
    // height 1024. Because the boxes are editable, a typed value that is not in the list still
    // carries over through setCurrentText.
    for (int i = 0; i < m_comboBox3->count(); ++i) widths << m_comboBox3->itemText(i);
    for (int i = 0; i < m_comboBox4->count(); ++i) heights << m_comboBox4->itemText(i);
    const QString width = m_comboBox3->currentText();
    const QString height = m_comboBox4->currentText();
    m_comboBox3->clear();
    m_comboBox3->addItems(heights);
    m_comboBox4->clear();
    m_comboBox4->addItems(widths);
    m_comboBox3->setCurrentText(height);
    m_comboBox4->setCurrentText(width);
}

}  // namespace filters
