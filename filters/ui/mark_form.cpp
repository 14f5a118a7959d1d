/*
 * Builds the watermark dialog that edits a shared WatermarkSettings object in place and shows a
 * rendered sample of the mark. Five group boxes are laid out in two columns. Each control's
 * handler goes through Edited, which writes one setting and then renders again through
 * SpeedButton10Click, unless m_showing is raised. ShowSettings copies the settings into the
 * controls with m_showing and m_refreshGuard raised, so values being shown are neither written
 * back nor rendered one control at a time. The four slider rows keep a slider, a field and an
 * UpDown in step through m_pairs, each holding a pointer to the int member it edits.
 */
#include "filters/ui/mark_form.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include "base/text_convert.h"
#include "base/ui/prompt.h"
#include "filters/text_raster.h"
#include "filters/ui/colour_swatch.h"
#include "filters/ui/mark_form_icons.h"
#include "filters/ui/up_down.h"
#include "filters/watermark_render.h"
#include "filters/watermark_settings.h"
#include "imageops/colour_math.h"

namespace filters {
namespace {

// Qt file-dialog filter syntax: entries are separated by double semicolons, each with its patterns
// in parentheses.
const char* const kPictureFilter =
    "All image files (*.tif *.gif *.jpg *.pcx *.bmp *.ico *.cur *.png *.dcm *.wmf *.emf *.tga *.pxm *.wbmp *.jp2 *.j2k "
    "*.dcx *.crw *.psd *.iev *.lyr *.all *.wdp *.avi *.mpg *.wmv);;All files (*);;TIFF (*.tif *.tiff);;GIF (*.gif);;"
    "JPEG (*.jpg *.jpeg);;PCX (*.pcx);;BMP (*.bmp);;Icon (*.ico *.cur);;PNG (*.png);;DICOM (*.dcm);;"
    "Metafile (*.wmf *.emf);;TGA (*.tga);;Netpbm (*.pxm *.pbm *.pgm *.ppm);;WBMP (*.wbmp);;JPEG 2000 (*.jp2 *.j2k);;"
    "DCX (*.dcx);;Camera raw (*.crw);;PSD (*.psd);;HD Photo (*.wdp)";

// Shared tool-button setup; a caller may change the icon size afterwards, as the position grid
// does.
QToolButton* ToolButton(QWidget* parent, const char* name, const QIcon& icon, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize(kIconSize);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

QLabel* Caption(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

// Copies the buffer pixel by pixel into an opaque 32-bit RGB image, reading each row through
// RgbLine, so the buffer's own row layout does not matter.
QImage ToQImage(const imageops::TImageBuffer& image) {
    QImage out(image.Width(), image.Height(), QImage::Format_RGB32);
    for (int y = 0; y < image.Height(); ++y) {
        const imageops::TRGB* in = image.RgbLine(y);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.Width(); ++x) line[x] = qRgb(in[x].r, in[x].g, in[x].b);
    }
    return out;
}

// A field whose text does not convert turns red with the message as its tool tip; a good
// text gives the field back its own tip.
constexpr const char* kOwnTip = "ownToolTip";

// An empty error clears the style sheet and restores the tip stored under kOwnTip; a field that
// never set that property is left with an empty tip.
void MarkField(QLineEdit* edit, const QString& error) {
    edit->setStyleSheet(error.isEmpty() ? QString() : QStringLiteral("QLineEdit { background-color: #ffc0c0; }"));
    edit->setToolTip(error.isEmpty() ? edit->property(kOwnTip).toString() : error);
}

}  // namespace

TMarkForm::TMarkForm(WatermarkSettings& settings, const TextRaster& raster, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_raster(raster) {
    setObjectName("MarkForm");
    setWindowTitle("Water Mark");
    // The Build functions add four slider rows; handlers refer to them by index, so indices follow
    // the order of the AddSliderPair calls.
    m_pairs.reserve(4);

    m_checkBox1 = new QCheckBox("Add Watermark to Image", this);
    m_checkBox1->setObjectName("CheckBox1");
    m_checkBox1->setChecked(true);
    // Set checked here and again in ShowSettings, and kept hidden; its toggled handler would hide
    // every group and the Reset button.
    m_checkBox1->hide();

    m_groups[0] = BuildPreviewGroup();
    m_groups[1] = BuildPositionGroup();
    m_groups[2] = BuildImageGroup();
    m_groups[3] = BuildTextGroup();
    m_groups[4] = BuildFrameGroup();

    auto* left = new QVBoxLayout;
    left->addWidget(m_groups[0]);
    // The position group takes the left column's spare height; on the right the text group does.
    left->addWidget(m_groups[1], 1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_groups[2]);
    right->addWidget(m_groups[3], 1);
    right->addWidget(m_groups[4]);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    // The right column takes the spare width.
    columns->addLayout(right, 1);

    auto* reset = new QPushButton("Reset", this);
    reset->setObjectName("Button3");
    m_reset = reset;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("Button1");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Button2");
    // No button is default or auto-default, so Enter in a line edit does not press OK.
    for (QPushButton* button : {reset, ok, cancel}) button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(reset);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* root = new QVBoxLayout(this);
    root->addLayout(columns, 1);
    root->addLayout(buttons);
    setFixedSize(768, 466);

    connect(reset, &QPushButton::clicked, this, &TMarkForm::Button3Click);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_checkBox1, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* group : m_groups) group->setVisible(on);
        m_reset->setVisible(on);
    });
    // Fills the controls before the first showing; showEvent does it again and renders.
    ShowSettings();
}

TMarkForm::~TMarkForm() = default;

QWidget* TMarkForm::BuildPreviewGroup() {
    auto* group = new QGroupBox("Add Watermark to Image", this);
    group->setObjectName("GroupBox2");
    auto* scroll = new QScrollArea(group);
    m_scrollBox1 = scroll;
    scroll->setObjectName("ScrollBox1");
    scroll->setFixedSize(324, 244);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setFrameShape(QFrame::StyledPanel);
    // Made without a parent; setWidget below puts it in the scroll area's viewport, which then
    // owns it.
    m_image1 = new QLabel;
    m_image1->setObjectName("Image1");
    m_image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(m_image1);
    // The scroll area does not resize the label, so the label keeps the size SpeedButton10Click
    // gives it.
    scroll->setWidgetResizable(false);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(scroll);
    return group;
}

// The range goes to the UpDown only; the edit has no validator and accepts any text. The UpDown
// comes back through the out pointer so the caller can lay it out beside the field.
QLineEdit* TMarkForm::AddNumberField(QWidget* parent, const char* editName, const char* upDownName, int minimum,
                                     int maximum, UpDown** upDown) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(editName);
    edit->setFixedWidth(44);
    *upDown = new UpDown(edit, minimum, maximum, parent);
    (*upDown)->setObjectName(upDownName);
    return edit;
}

QWidget* TMarkForm::BuildPositionGroup() {
    auto* group = new QGroupBox("Position", this);
    group->setObjectName("GroupBox3");
    m_positions = new QButtonGroup(group);
    m_positions->setExclusive(true);
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    static const char* const kTips[9] = {"Top left",     "Top centre",  "Top right",     "Middle left", "Centre",
                                         "Middle right", "Bottom left", "Bottom centre", "Bottom right"};
    for (int i = 0; i < 9; ++i) {
        // Object names run SpeedButton10 to SpeedButton18.
        const QByteArray name = QStringLiteral("SpeedButton%1").arg(10 + i).toLatin1();
        QToolButton* button = ToolButton(group, name.constData(), PositionIcon(i), kTips[i]);
        button->setIconSize(QSize(22, 22));
        button->setCheckable(true);
        m_positions->addButton(button, i);
        // Ids are grid cells in row-major order: id 7 lands in row 7/3 = 2, column 7%3 = 1, bottom
        // centre.
        grid->addWidget(button, i / 3, i % 3);
    }
    m_edit7 = AddNumberField(group, "Edit7", "UpDown7", -100, 100, &m_upDown7);
    m_edit8 = AddNumberField(group, "Edit8", "UpDown8", -100, 100, &m_upDown8);
    m_radioButton1 = new QRadioButton("Single", group);
    m_radioButton1->setObjectName("RadioButton1");
    m_radioButton2 = new QRadioButton("Tile", group);
    m_radioButton2->setObjectName("RadioButton2");

    auto* steps = new QGridLayout;
    steps->addWidget(Caption("X Step:", group), 0, 0);
    steps->addWidget(m_edit7, 0, 1);
    steps->addWidget(m_upDown7, 0, 2);
    steps->addWidget(Caption("Y Step:", group), 1, 0);
    steps->addWidget(m_edit8, 1, 1);
    steps->addWidget(m_upDown8, 1, 2);
    steps->addWidget(m_radioButton1, 2, 0, 1, 3);
    steps->addWidget(m_radioButton2, 3, 0, 1, 3);
    auto* row = new QHBoxLayout(group);
    row->addLayout(grid);
    row->addSpacing(16);
    row->addLayout(steps);
    row->addStretch();

    // idClicked fires on user clicks only, not on the setChecked calls in ShowSettings.
    connect(m_positions, &QButtonGroup::idClicked, this,
            [this](int id) { Edited([this, id] { m_settings.position = id; }); });
    // The UpDown follows the typed text first; the raw text, not a parsed number, is stored in
    // xStep.
    connect(m_edit7, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_upDown7->FollowText();
        Edited([this, text] { m_settings.xStep = text.toStdString(); });
    });
    connect(m_edit8, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_upDown8->FollowText();
        Edited([this, text] { m_settings.yStep = text.toStdString(); });
    });
    // Only Single is watched: the two radios share a parent and are auto-exclusive, so checking
    // Tile toggles Single off and stores false.
    connect(m_radioButton1, &QRadioButton::toggled, this,
            [this](bool single) { Edited([this, single] { m_settings.single = single; }); });
    return group;
}

// Each header checkbox goes to EnableBoxClick, which rereads all three boxes at once rather than
// just the one toggled.
QWidget* TMarkForm::EnableHeader(QCheckBox* box, QWidget* body, QWidget* group) {
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->addWidget(box);
    layout->addWidget(body, 1);
    // A hidden body keeps its room, so the groups below do not jump.
    QSizePolicy policy = body->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    body->setSizePolicy(policy);
    connect(box, &QCheckBox::toggled, this, &TMarkForm::EnableBoxClick);
    return group;
}

// field points at the WatermarkSettings int this row edits, so one pair of handlers serves every
// row through m_settings.*field.
QLayout* TMarkForm::AddSliderPair(QWidget* parent, int number, int editNumber, int minimum, int maximum,
                                  int WatermarkSettings::*field) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QStringLiteral("TrackBar%1").arg(number));
    slider->setRange(minimum, maximum);
    const QByteArray editName = QStringLiteral("Edit%1").arg(editNumber).toLatin1();
    const QByteArray upDownName = QStringLiteral("UpDown%1").arg(editNumber).toLatin1();
    UpDown* upDown = nullptr;
    QLineEdit* edit = AddNumberField(parent, editName.constData(), upDownName.constData(), minimum, maximum, &upDown);
    // The row's position in m_pairs, captured by both handlers below.
    const std::size_t index = m_pairs.size();
    m_pairs.push_back({slider, edit, upDown, field});
    connect(slider, &QSlider::valueChanged, this, [this, index] { TrackBarChange(index); });
    connect(edit, &QLineEdit::textChanged, this, [this, index] { EditChange(index); });
    auto* row = new QHBoxLayout;
    row->addWidget(slider, 1);
    row->addWidget(edit);
    row->addWidget(upDown);
    row->addWidget(Caption("%", parent));
    return row;
}

QWidget* TMarkForm::BuildImageGroup() {
    auto* group = new QGroupBox(this);
    group->setObjectName("GroupBox1");
    m_checkBox6 = new QCheckBox("Image", group);
    m_checkBox6->setObjectName("CheckBox6");
    m_imageBody = new QWidget(group);
    m_edit1 = new QLineEdit(m_imageBody);
    m_edit1->setObjectName("Edit1");
    // The path changes only through the Open button.
    m_edit1->setReadOnly(true);
    auto* open = new QToolButton(m_imageBody);
    open->setObjectName("SpeedButton19");
    open->setText("Open");
    auto* grid = new QGridLayout(m_imageBody);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* file = new QHBoxLayout;
    file->addWidget(m_edit1, 1);
    file->addWidget(open);
    grid->addLayout(file, 0, 0, 1, 2);
    grid->addWidget(Caption("Size:", m_imageBody), 1, 0);
    // Size runs from 10 to 300 percent; the opacity rows run from 0 to 100.
    grid->addLayout(AddSliderPair(m_imageBody, 3, 4, 10, 300, &WatermarkSettings::imageSize), 1, 1);
    grid->addWidget(Caption("Opacity:", m_imageBody), 2, 0);
    grid->addLayout(AddSliderPair(m_imageBody, 2, 3, 0, 100, &WatermarkSettings::imageOpacity), 2, 1);
    connect(open, &QToolButton::clicked, this, &TMarkForm::SpeedButton19Click);
    return EnableHeader(m_checkBox6, m_imageBody, group);
}

QWidget* TMarkForm::BuildTextGroup() {
    auto* group = new QGroupBox(this);
    group->setObjectName("GroupBox4");
    m_checkBox4 = new QCheckBox("Text", group);
    m_checkBox4->setObjectName("CheckBox4");
    m_textBody = new QWidget(group);

    QToolButton* fontDialog = ToolButton(m_textBody, "ToolButton1", FontIcon(), "Font");
    m_fontName = new QComboBox(m_textBody);
    m_fontName->setObjectName("FontName");
    m_fontName->setToolTip("Font Name");
    m_fontName->setStatusTip("Select font name");
    m_fontName->setMinimumWidth(150);
    m_fontName->setMaximumWidth(170);
    m_fontSize = AddNumberField(m_textBody, "FontSize", "UpDown1", 0, 100, &m_upDown1);
    // Only this number field stores its own tip, so an error cleared on the other fields leaves
    // them with no tip.
    m_fontSize->setProperty(kOwnTip, "Font Size");
    m_fontSize->setToolTip("Font Size");
    m_fontSize->setStatusTip("Select font size");
    m_colorSelect = new ColourSwatch(m_textBody);
    m_colorSelect->setObjectName("ColorSelect");
    m_colorSelect->setToolTip("Select char color");
    m_colorSelect->setFixedSize(22, 20);
    m_boldButton = ToolButton(m_textBody, "BoldButton", LetterIcon("B", true, false, false), "Bold");
    m_italicButton = ToolButton(m_textBody, "ItalicButton", LetterIcon("I", false, true, false), "Italic");
    m_underlineButton = ToolButton(m_textBody, "UnderlineButton", LetterIcon("U", false, false, true), "Underline");
    // Parented to the dialog rather than the text group, unlike the position buttons.
    m_alignment = new QButtonGroup(this);
    m_alignment->setExclusive(true);
    const char* alignNames[3] = {"LeftAlign", "CenterAlign", "RightAlign"};
    const char* alignTips[3] = {"Align left", "Centre", "Align right"};
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(1);
    toolbar->addWidget(fontDialog);
    toolbar->addWidget(m_fontName);
    toolbar->addWidget(m_fontSize);
    toolbar->addWidget(m_upDown1);
    toolbar->addSpacing(3);
    toolbar->addWidget(m_colorSelect);
    toolbar->addSpacing(3);
    for (QToolButton* button : {m_boldButton, m_italicButton, m_underlineButton}) {
        button->setCheckable(true);
        toolbar->addWidget(button);
    }
    toolbar->addSpacing(3);
    for (int i = 0; i < 3; ++i) {
        QToolButton* button = ToolButton(m_textBody, alignNames[i], AlignIcon(i), alignTips[i]);
        button->setCheckable(true);
        // Ids start at 1: 1, 2 and 3 are left, centre and right, and a fontAlign of 0 matches no
        // button.
        m_alignment->addButton(button, i + 1);
        toolbar->addWidget(button);
    }
    toolbar->addStretch();

    m_memo1 = new QPlainTextEdit(m_textBody);
    m_memo1->setObjectName("Memo1");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Caption("Opacity:", m_textBody));
    bottom->addLayout(AddSliderPair(m_textBody, 1, 2, 0, 100, &WatermarkSettings::textOpacity), 1);
    bottom->addSpacing(8);
    // Made after the opacity controls, so Tab reaches it after them, as it stands.
    m_comboBox1 = new QComboBox(m_textBody);
    m_comboBox1->setObjectName("ComboBox1");
    m_comboBox1->addItems({"Left", "Top", "Right", "Bottom"});
    bottom->addWidget(Caption("Appears:", m_textBody));
    bottom->addWidget(m_comboBox1);
    auto* column = new QVBoxLayout(m_textBody);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(toolbar);
    column->addWidget(m_memo1, 1);
    column->addLayout(bottom);

    connect(fontDialog, &QToolButton::clicked, this, &TMarkForm::ToolButton1Click);
    // Also fires when ShowSettings clears and refills the list; m_showing makes Edited ignore
    // that.
    connect(m_fontName, &QComboBox::currentIndexChanged, this,
            [this](int index) { Edited([this, index] { m_settings.fontName = index; }); });
    connect(m_fontSize, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_upDown1->FollowText();
        Edited([this, text] { m_settings.fontSize = text.toStdString(); });
    });
    // Colour swatches share ChooseColour, with the member to write passed as a pointer.
    connect(m_colorSelect, &ColourSwatch::Clicked, this,
            [this] { ChooseColour(m_colorSelect, &WatermarkSettings::fontColor); });
    connect(m_boldButton, &QToolButton::toggled, this,
            [this](bool on) { Edited([this, on] { m_settings.bold = on; }); });
    connect(m_italicButton, &QToolButton::toggled, this,
            [this](bool on) { Edited([this, on] { m_settings.italic = on; }); });
    connect(m_underlineButton, &QToolButton::toggled, this,
            [this](bool on) { Edited([this, on] { m_settings.underline = on; }); });
    // idToggled fires for the button going up as well as the one going down; only the one turned
    // on is stored.
    connect(m_alignment, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on) Edited([this, id] { m_settings.fontAlign = id; });
    });
    // Every keystroke stores the whole text and renders again.
    connect(m_memo1, &QPlainTextEdit::textChanged, this,
            [this] { Edited([this] { m_settings.text = m_memo1->toPlainText().toStdString(); }); });
    // The index stored is the item's position: 0 Left, 1 Top, 2 Right, 3 Bottom.
    connect(m_comboBox1, &QComboBox::currentIndexChanged, this,
            [this](int index) { Edited([this, index] { m_settings.imagePosition = index; }); });
    return EnableHeader(m_checkBox4, m_textBody, group);
}

QWidget* TMarkForm::BuildFrameGroup() {
    auto* group = new QGroupBox(this);
    group->setObjectName("GroupBox5");
    m_checkBox5 = new QCheckBox("Frame", group);
    m_checkBox5->setObjectName("CheckBox5");
    m_frameBody = new QWidget(group);
    m_edit9 = AddNumberField(m_frameBody, "Edit9", "UpDown9", 0, 100, &m_upDown9);
    m_panel5 = new ColourSwatch(m_frameBody);
    m_panel5->setObjectName("Panel5");
    m_panel5->setToolTip("Border colour");
    m_panel5->setFixedSize(40, 20);
    m_panel6 = new ColourSwatch(m_frameBody);
    m_panel6->setObjectName("Panel6");
    m_panel6->setFixedSize(40, 20);
    auto* first = new QHBoxLayout;
    first->addWidget(Caption("Border Size:", m_frameBody));
    first->addWidget(m_edit9);
    first->addWidget(m_upDown9);
    first->addWidget(m_panel5);
    first->addSpacing(12);
    first->addWidget(Caption("Background:", m_frameBody));
    first->addWidget(m_panel6);
    first->addStretch();
    auto* second = new QHBoxLayout;
    second->addWidget(Caption("Opacity:", m_frameBody));
    second->addLayout(AddSliderPair(m_frameBody, 4, 5, 0, 100, &WatermarkSettings::frameOpacity), 1);
    auto* column = new QVBoxLayout(m_frameBody);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(first);
    column->addLayout(second);

    connect(m_edit9, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_upDown9->FollowText();
        Edited([this, text] { m_settings.borderSize = text.toStdString(); });
    });
    connect(m_panel5, &ColourSwatch::Clicked, this,
            [this] { ChooseColour(m_panel5, &WatermarkSettings::borderColor); });
    connect(m_panel6, &ColourSwatch::Clicked, this,
            [this] { ChooseColour(m_panel6, &WatermarkSettings::frameBackground); });
    return EnableHeader(m_checkBox5, m_frameBody, group);
}

// While m_showing is raised, as during ShowSettings or the control updates in ToolButton1Click,
// nothing is stored and nothing renders, so values being shown are not written back.
void TMarkForm::Edited(const std::function<void()>& store) {
    if (m_showing) return;
    store();
    SpeedButton10Click();
}

// Slider moved: the UpDown takes the slider value and the field shows a number again, so any red
// mark on it is cleared before the value is stored.
void TMarkForm::TrackBarChange(std::size_t index) {
    SliderPair& pair = m_pairs[index];
    {
        // The field follows without its own handler: one refresh per move.
        const QSignalBlocker blocker(pair.edit);
        pair.upDown->SetPosition(pair.slider->value());
    }
    MarkField(pair.edit, {});
    Edited([this, &pair] { m_settings.*pair.field = pair.slider->value(); });
}

// Field typed: the slider takes the UpDown's position with its signals blocked, so TrackBarChange
// does not run a second render. The setting stored is the slider's value, which setValue keeps
// inside the slider range.
void TMarkForm::EditChange(std::size_t index) {
    SliderPair& pair = m_pairs[index];
    pair.upDown->FollowText();
    // A text that is not a number inside the range keeps the slider where it was.
    const std::optional<int> typed = base::TryStrToInt(pair.edit->text().toStdString());
    MarkField(pair.edit,
              typed ? QString()
                    : QString::fromStdString("'" + pair.edit->text().toStdString() + "' is not a valid integer value"));
    const QSignalBlocker blocker(pair.slider);
    pair.slider->setValue(pair.upDown->Position());
    Edited([this, &pair] { m_settings.*pair.field = pair.slider->value(); });
}

// The bodies keep their room when hidden (see EnableHeader), so toggling does not move the other
// groups.
void TMarkForm::EnableBoxClick() {
    m_imageBody->setVisible(m_checkBox6->isChecked());
    m_textBody->setVisible(m_checkBox4->isChecked());
    m_frameBody->setVisible(m_checkBox5->isChecked());
    Edited([this] {
        m_settings.imageEnabled = m_checkBox6->isChecked();
        m_settings.textEnabled = m_checkBox4->isChecked();
        m_settings.frameEnabled = m_checkBox5->isChecked();
    });
}

// Starts the colour dialog at the swatch's shown colour; a cancel changes nothing. The chosen
// QColor goes through RGBToColor into the int the field holds.
void TMarkForm::ChooseColour(ColourSwatch* swatch, int WatermarkSettings::*field) {
    const std::optional<QColor> chosen = base::CurrentPrompter().ChooseColour(this, swatch->Shown());
    if (!chosen) return;
    swatch->SetColour(imageops::RGBToColor(chosen->red(), chosen->green(), chosen->blue()));
    Edited([this, swatch, field] { m_settings.*field = swatch->Colour(); });
}

void TMarkForm::ToolButton1Click() {
    base::FontChoice start;
    start.family = QString::fromStdString(m_settings.FontFace());
    // A font size that is not a number starts the dialog at 0.
    start.pointSize = base::StrToIntDef(m_settings.fontSize, 0);
    start.bold = m_settings.bold;
    start.italic = m_settings.italic;
    start.underline = m_settings.underline;
    start.colour = m_colorSelect->Shown();
    const std::optional<base::FontChoice> chosen = base::CurrentPrompter().ChooseFont(this, start);
    if (!chosen) return;
    // With m_showing raised, each control's own handler skips storing and rendering; the single
    // Edited below stores all six values and renders once.
    m_showing = true;
    // The last entry of that name; none found keeps the selection.
    for (int i = m_fontName->count() - 1; i >= 0; --i)
        if (m_fontName->itemText(i) == chosen->family) {
            m_fontName->setCurrentIndex(i);
            break;
        }
    m_fontSize->setText(QString::number(chosen->pointSize));
    m_upDown1->FollowText();
    m_boldButton->setChecked(chosen->bold);
    m_italicButton->setChecked(chosen->italic);
    m_underlineButton->setChecked(chosen->underline);
    // An invalid returned colour leaves the swatch as it was.
    if (const QColor colour = chosen->colour; colour.isValid())
        m_colorSelect->SetColour(imageops::RGBToColor(colour.red(), colour.green(), colour.blue()));
    m_showing = false;
    Edited([this] {
        m_settings.fontName = m_fontName->currentIndex();
        m_settings.fontSize = m_fontSize->text().toStdString();
        m_settings.bold = m_boldButton->isChecked();
        m_settings.italic = m_italicButton->isChecked();
        m_settings.underline = m_underlineButton->isChecked();
        m_settings.fontColor = m_colorSelect->Colour();
    });
}

void TMarkForm::SpeedButton19Click() {
    const QString path = base::CurrentPrompter().OpenFile(this, {"Open", kPictureFilter, QString()});
    // An empty path is taken as a cancelled dialog.
    if (path.isEmpty()) return;
    m_edit1->setText(path);
    // The name is stored directly rather than through Edited, and is kept even if LoadPicture
    // fails; the preview renders in either case.
    m_settings.imageFileName = path.toStdString();
    if (!m_settings.LoadPicture(path.toStdString()))
        base::ShowException(
            this, QStringLiteral("Cannot open file \"%1\". The file is not a picture this program reads.").arg(path));
    SpeedButton10Click();
}

void TMarkForm::Button3Click() {
    if (m_settings.SettingsPath().empty()) return;  // nothing written or read yet
    try {
        // If Reset throws, the message is shown and the controls are still refilled and rendered
        // from whatever the settings now hold.
        m_settings.Reset();
    } catch (const std::exception& error) {
        base::ShowException(this, QString::fromStdString(error.what()));
    }
    ShowSettings();
    SpeedButton10Click();
}

void TMarkForm::SaveSettings(const std::filesystem::path& file) { m_settings.Save(file); }

void TMarkForm::LoadSettings(const std::filesystem::path& file) {
    // The preview is not rendered here; showEvent renders when the dialog is next shown.
    m_settings.Load(file);
    ShowSettings();
}

void TMarkForm::ShowSettings() {
    // The previous guard value is put back at the end, so a caller that had it raised keeps it
    // raised; while both flags are up, no handler stores or renders.
    const bool guard = m_refreshGuard;
    m_refreshGuard = true;
    m_showing = true;
    const WatermarkSettings& s = m_settings;
    m_checkBox1->setChecked(true);

    if (QAbstractButton* button = m_positions->button(s.position)) button->setChecked(true);
    (s.single ? m_radioButton1 : m_radioButton2)->setChecked(true);
    m_edit7->setText(QString::fromStdString(s.xStep));
    m_upDown7->FollowText();
    m_edit8->setText(QString::fromStdString(s.yStep));
    m_upDown8->FollowText();

    m_checkBox4->setChecked(s.textEnabled);
    // Replaced only when different, since setPlainText also clears the memo's undo history.
    if (m_memo1->toPlainText().toStdString() != s.text) m_memo1->setPlainText(QString::fromStdString(s.text));
    QStringList faces;
    for (const std::string& face : s.FontNames()) faces << QString::fromStdString(face);
    // The combo is refilled only when the number of names differs from FontNames.
    if (m_fontName->count() != faces.size()) {
        m_fontName->clear();
        m_fontName->addItems(faces);
    }
    m_fontName->setCurrentIndex(s.fontName);
    m_fontSize->setText(QString::fromStdString(s.fontSize));
    m_upDown1->FollowText();
    m_boldButton->setChecked(s.bold);
    m_italicButton->setChecked(s.italic);
    m_underlineButton->setChecked(s.underline);
    // A fontAlign of 1 to 3 checks its button. An exclusive group will not let its checked button
    // be unchecked, so exclusivity is dropped for the uncheck and then restored.
    if (QAbstractButton* button = m_alignment->button(s.fontAlign)) {
        button->setChecked(true);
    } else if (QAbstractButton* down = m_alignment->checkedButton()) {
        // A fresh settings object has no alignment button down.
        m_alignment->setExclusive(false);
        down->setChecked(false);
        m_alignment->setExclusive(true);
    }
    m_colorSelect->SetColour(s.fontColor);
    m_comboBox1->setCurrentIndex(s.imagePosition);

    m_checkBox6->setChecked(s.imageEnabled);
    m_edit1->setText(QString::fromStdString(s.imageFileName));

    m_checkBox5->setChecked(s.frameEnabled);
    m_edit9->setText(QString::fromStdString(s.borderSize));
    m_upDown9->FollowText();
    m_panel5->SetColour(s.borderColor);
    m_panel6->SetColour(s.frameBackground);

    // Each field shows its slider's value.
    for (SliderPair& pair : m_pairs) {
        // setValue clamps to the slider range and the UpDown then takes the clamped value: an
        // imageSize of 5 shows as 10.
        pair.slider->setValue(s.*pair.field);
        pair.upDown->SetPosition(pair.slider->value());
        MarkField(pair.edit, {});
    }
    m_imageBody->setVisible(s.imageEnabled);
    m_textBody->setVisible(s.textEnabled);
    m_frameBody->setVisible(s.frameEnabled);
    m_showing = false;
    m_refreshGuard = guard;
    // Run after the flags are restored, to mark the number fields that have no slider.
    MarkNumberFields();
}

// Checks only the four fields without sliders; slider fields are marked in EditChange,
// TrackBarChange and ShowSettings.
void TMarkForm::MarkNumberFields() {
    for (QLineEdit* edit : {m_edit7, m_edit8, m_fontSize, m_edit9}) {
        const std::string text = edit->text().toStdString();
        MarkField(edit, base::TryStrToInt(text)
                            ? QString()
                            : QString::fromStdString("'" + text + "' is not a valid integer value"));
    }
}

void TMarkForm::SpeedButton10Click() {
    // A call that arrives while a render or ShowSettings has the guard raised returns at once.
    if (m_refreshGuard) return;
    m_refreshGuard = true;
    MarkNumberFields();
    try {
        imageops::TImageBuffer rendered;
        // Renders the settings onto SamplePicture into a fresh buffer each time.
        RenderWatermark(m_settings, SamplePicture(), rendered, m_raster);
        QPixmap pixmap = QPixmap::fromImage(ToQImage(rendered));
        // A mark reaching past the sample grows the picture: shown whole, scaled to the box,
        // rather than behind scroll bars.
        const QSize room = m_scrollBox1->maximumViewportSize();
        // For example, a render twice the viewport's width and of equal height is shown at half
        // its size on both sides.
        if (pixmap.width() > room.width() || pixmap.height() > room.height())
            pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_image1->setPixmap(pixmap);
        // Sized by hand because the scroll area does not resize its widget.
        m_image1->resize(pixmap.size());
    } catch (const base::ConvertError&) {
        // The field that does not convert is marked; the preview keeps the last mark.
    } catch (const std::exception& error) {
        base::ShowException(this, QString::fromStdString(error.what()));
    }
    // The renderer gives an empty text a blank, as the text field then holds.
    if (m_memo1->toPlainText().toStdString() != m_settings.text) {
        // Raised so the memo's own handler does not store the text again and render a second time.
        m_showing = true;
        m_memo1->setPlainText(QString::fromStdString(m_settings.text));
        m_showing = false;
    }
    m_refreshGuard = false;
}

void TMarkForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Controls are refilled on every showing, since the settings may have changed through Load,
    // Save or other code while the dialog was hidden.
    ShowSettings();
    SpeedButton10Click();
}

}  // namespace filters
