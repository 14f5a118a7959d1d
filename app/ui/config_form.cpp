/*
 * The Options dialog: two tabs of controls that mirror RunOptions, PhotoOptions and the
 * remember-list option. Load reads Config.ini into both the program-wide options and the controls,
 * once at construction and again each time the dialog is shown. Every change to the rename text,
 * width or start number redraws the example name. OK gathers the controls into fresh structs in
 * Store, writes them to Config.ini, and only then replaces the program-wide copies. Failures while
 * loading or storing appear in the standard error box.
 */
#include "app/ui/config_form.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

#include "app/output_name.h"
#include "app/photo_options.h"
#include "app/run_options.h"
#include "app/ui/remembered_list.h"
#include "base/project_dir.h"
#include "base/text_convert.h"
#include "base/ui/prompt.h"

namespace app {
namespace {

// The up-down control beside the start number: 1 to 9999, step 1, no wrap.
constexpr int kStartMin = 1;
// These bounds limit only the arrow buttons; typed input is limited by the validator, whose upper
// bound is larger.
constexpr int kStartMax = 9999;

// Built anew on each call from ProjectDir()'s configuration folder, which ends in a separator, so
// plain concatenation gives the file path.
std::filesystem::path ConfigIni() { return base::ProjectDir().ConfigFolder() + "Config.ini"; }

QRadioButton* Radio(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// A list box after its label, the rest of the row left free.
QHBoxLayout* LabelledRow(QWidget* parent, const QString& label, QComboBox* box) {
    auto* caption = new QLabel(label, parent);
    caption->setBuddy(box);
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(box);
    row->addStretch();
    return row;
}

QToolButton* Arrow(QWidget* parent, Qt::ArrowType type) {
    auto* button = new QToolButton(parent);
    button->setArrowType(type);
    button->setFixedSize(18, 11);
    // With auto-repeat, a held arrow keeps stepping the start number.
    button->setAutoRepeat(true);
    return button;
}

}  // namespace

TConfigForm::TConfigForm(QWidget* parent) : QDialog(parent) {
    setObjectName("ConfigForm");
    setWindowTitle("Options");

    auto* pages = new QTabWidget(this);
    pages->setObjectName("PageControl1");
    auto* general = new QWidget(pages);
    pages->addTab(general, "General Options");

    auto* rename = new QGroupBox("Rename", general);
    m_radioButton4 = Radio(rename, "RadioButton4", "Use original file name");
    m_radioButton5 = Radio(rename, "RadioButton5", "Rename series");
    m_panel1 = new QFrame(rename);
    m_panel1->setObjectName("Panel1");
    m_edit1 = new QLineEdit(m_panel1);
    m_edit1->setObjectName("Edit1");
    m_comboBox1 = new QComboBox(m_panel1);
    m_comboBox1->setObjectName("ComboBox1");
    // Item i reads i + 1 numbers, so the list index is the stored width index itself.
    m_comboBox1->addItems({"1 Number", "2 Numbers", "3 Numbers", "4 Numbers", "5 Numbers"});
    m_edit2 = new QLineEdit(m_panel1);
    m_edit2->setObjectName("Edit2");
    // Digits only: the example and "OK" then never meet a word; an empty field is still
    // refused by "OK".
    m_edit2->setValidator(new QIntValidator(0, 999999999, m_edit2));
    m_edit2->setFixedWidth(70);
    m_upDown1 = new QWidget(m_panel1);
    m_upDown1->setObjectName("UpDown1");
    QToolButton* up = Arrow(m_upDown1, Qt::UpArrow);
    QToolButton* down = Arrow(m_upDown1, Qt::DownArrow);
    auto* arrows = new QVBoxLayout(m_upDown1);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(up);
    arrows->addWidget(down);
    m_label5 = new QLabel(m_panel1);
    m_label5->setObjectName("Label5");
    m_label5->setMinimumWidth(120);

    auto* start = new QHBoxLayout;
    start->setSpacing(1);
    start->addWidget(m_edit2);
    start->addWidget(m_upDown1);
    start->addStretch();
    auto* panelLayout = new QFormLayout(m_panel1);
    panelLayout->setContentsMargins(18, 2, 4, 2);
    panelLayout->addRow("String Name:", m_edit1);
    panelLayout->addRow("Number of characters", m_comboBox1);
    panelLayout->addRow("Start at:", start);
    panelLayout->addRow("Example:", m_label5);
    auto* renameLayout = new QVBoxLayout(rename);
    renameLayout->addWidget(m_radioButton4);
    renameLayout->addWidget(m_radioButton5);
    renameLayout->addWidget(m_panel1);
    // Grouped so exactly one of the two rename choices stays checked; the three existing-file
    // buttons rely on sharing a parent for their exclusivity.
    auto* renameGroup = new QButtonGroup(this);
    renameGroup->addButton(m_radioButton4);
    renameGroup->addButton(m_radioButton5);

    auto* existing = new QGroupBox("Exiting Files", general);
    m_radioButton1 = Radio(existing, "RadioButton1", "Prompt to replace existing files");
    m_radioButton2 = Radio(existing, "RadioButton2", "Automatically overwrite existing files");
    m_radioButton3 = Radio(existing, "RadioButton3", "No prompt");
    auto* existingLayout = new QVBoxLayout(existing);
    existingLayout->addWidget(m_radioButton1);
    existingLayout->addWidget(m_radioButton2);
    existingLayout->addWidget(m_radioButton3);

    m_checkBox1 = new QCheckBox("Include Subfolders with Added Folder", general);
    m_checkBox1->setObjectName("CheckBox1");
    m_rememberList = new QCheckBox("Remember the image list for the next start", general);
    m_rememberList->setObjectName("RememberList");
    m_keepTree = new QCheckBox("Keep the folder structure", general);
    m_keepTree->setObjectName("KeepTree");
    m_keepTree->setToolTip("Files of an added folder go to the same subfolders of the output folder");

    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(rename);
    generalLayout->addWidget(existing);
    generalLayout->addWidget(m_checkBox1);
    generalLayout->addWidget(m_rememberList);
    generalLayout->addWidget(m_keepTree);
    generalLayout->addStretch();

    // What a run does with what a photograph's file says besides its pixels.
    auto* photos = new QWidget(pages);
    pages->addTab(photos, "Photos");
    m_uprightBox = new QCheckBox("Turn pictures upright", photos);
    m_uprightBox->setObjectName("UprightCheckBox");
    m_uprightBox->setToolTip(
        "A picture whose file records an orientation (a camera held sideways) is turned as a "
        "viewer shows it, before the filters and in the previews");
    m_keepDatesBox = new QCheckBox("Keep file dates", photos);
    m_keepDatesBox->setObjectName("KeepDatesCheckBox");
    m_keepDatesBox->setToolTip("Each output file gets its source's modification time");
    // In the order of ColourProfiles.
    m_profilesBox = new QComboBox(photos);
    m_profilesBox->setObjectName("ColourProfilesBox");
    m_profilesBox->addItems({"Keep", "Convert to sRGB"});
    m_profilesBox->setToolTip(
        "Keep: a picture's colour profile (Adobe RGB, Display P3) is written into JPEG, PNG, TIFF, "
        "PSD, JPEG 2000, WebP, AVIF, HEIC and JPEG XL files, a grey scan's (Gray Gamma 2.2) into grey "
        "JPEG, PNG, TIFF and JPEG 2000 files; other outputs get the picture converted to sRGB.\n"
        "Convert to sRGB: every output is converted.");
    // In the order of MetadataUse.
    m_metadataBox = new QComboBox(photos);
    m_metadataBox->setObjectName("MetadataBox");
    m_metadataBox->addItems({"Remove", "Keep", "Keep without location"});
    m_metadataBox->setToolTip(
        "Keep: the camera, date, copyright and other EXIF, XMP and IPTC fields of a photograph go "
        "into JPEG, PNG, TIFF, WebP, AVIF, HEIC and JPEG XL outputs.\nKeep without location: the same "
        "without GPS positions "
        "and place names.");
    auto* photosLayout = new QVBoxLayout(photos);
    photosLayout->addWidget(m_uprightBox);
    photosLayout->addLayout(LabelledRow(photos, "Colour profiles:", m_profilesBox));
    photosLayout->addLayout(LabelledRow(photos, "Metadata:", m_metadataBox));
    photosLayout->addWidget(m_keepDatesBox);
    photosLayout->addStretch();

    m_button1 = new QPushButton("OK", this);
    m_button1->setObjectName("Button1");
    // The default button, so Enter anywhere in the dialog stores and closes.
    m_button1->setDefault(true);
    m_button2 = new QPushButton("Cancel", this);
    m_button2->setObjectName("Button2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_button1);
    buttons->addWidget(m_button2);
    auto* root = new QVBoxLayout(this);
    root->addWidget(pages);
    root->addLayout(buttons);

    connect(m_radioButton4, &QRadioButton::clicked, this, &TConfigForm::RadioButton4Click);
    connect(m_radioButton5, &QRadioButton::clicked, this, &TConfigForm::RadioButton5Click);
    connect(m_edit1, &QLineEdit::textChanged, this, &TConfigForm::Edit1Change);
    // Every control that affects the example name ends in Edit1Change, directly or through its own
    // slot.
    connect(m_comboBox1, &QComboBox::currentIndexChanged, this, &TConfigForm::ComboBox1Change);
    connect(m_edit2, &QLineEdit::textChanged, this, &TConfigForm::Edit2Change);
    // The arrows step through UpDown1Click with +1 and -1.
    connect(up, &QToolButton::clicked, this, [this] { UpDown1Click(1); });
    connect(down, &QToolButton::clicked, this, [this] { UpDown1Click(-1); });
    connect(m_button1, &QPushButton::clicked, this, &TConfigForm::Button1Click);
    // Cancel stores nothing, so Config.ini and the program-wide options keep what the last Load
    // put there.
    connect(m_button2, &QPushButton::clicked, this, &QDialog::reject);

    // The size is fixed at the layout's natural size, at least 360 pixels wide, before Load fills
    // in the texts, so loaded values cannot resize the dialog.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
    try {
        // A bad Config.ini is reported here, but construction still completes.
        Load();
    } catch (const std::exception& error) {
        base::ShowException(this, QString::fromStdString(error.what()));
    }
}

void TConfigForm::Load() {
    const RunOptions options = LoadRunOptions(ConfigIni());
    const PhotoOptions photo = LoadPhotoOptions(ConfigIni());
    // Both structs are read before either is assigned, so a conversion error in either one leaves
    // the program-wide options and every control untouched.
    ProgramRunOptions() = options;
    ProgramPhotoOptions() = photo;
    (options.renameSeries ? m_radioButton5 : m_radioButton4)->setChecked(true);
    m_edit1->setText(QString::fromStdString(options.renameText));
    // The loaded index is already clamped to 0..4, which matches the five items.
    m_comboBox1->setCurrentIndex(options.numberWidthIndex);
    m_edit2->setText(QString::number(options.startNumber));
    switch (options.existingFilePolicy) {
        case ExistingFilePolicy::Prompt:
            m_radioButton1->setChecked(true);
            break;
        case ExistingFilePolicy::Overwrite:
            m_radioButton2->setChecked(true);
            break;
        case ExistingFilePolicy::Skip:
            m_radioButton3->setChecked(true);
            break;
    }
    m_checkBox1->setChecked(options.includeSubfolders);
    // The remember-list option has its own reader and is not part of RunOptions, so no
    // program-wide copy of it is updated here.
    m_rememberList->setChecked(RememberListOption(ConfigIni()));
    m_uprightBox->setChecked(photo.turnUpright);
    m_keepDatesBox->setChecked(photo.keepFileDates);
    // The enum values equal the list positions, because the items above were added in enum order.
    m_profilesBox->setCurrentIndex(static_cast<int>(photo.colourProfiles));
    m_metadataBox->setCurrentIndex(static_cast<int>(photo.metadata));
    m_keepTree->setChecked(options.keepFolderTree);
    // setText and setCurrentIndex emit their change signals only when the value actually changes,
    // so the example is redrawn explicitly here.
    Edit1Change();
}

void TConfigForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TConfigForm::FormShow() {
    try {
        Load();
    } catch (const std::exception& error) {
        base::ShowException(this, QString::fromStdString(error.what()));
    }
    // Runs after Load because the checked radio button decides whether the rename controls are
    // usable; setChecked does not emit clicked, so the click slots never do this.
    EnableRenamePanel();
    Edit1Change();  // the selected format may have changed since the last showing
}

void TConfigForm::keyPressEvent(QKeyEvent* event) { FormKeyPress(event); }

void TConfigForm::FormKeyPress(QKeyEvent* event) {
    // Escape cancels like the Cancel button; every other key goes to QDialog, which sends Enter to
    // the default OK button.
    if (event->key() == Qt::Key_Escape)
        reject();
    else
        QDialog::keyPressEvent(event);
}

void TConfigForm::EnableRenamePanel() {
    const bool series = m_radioButton5->isChecked();
    // findChildren is recursive, so the arrow buttons inside UpDown1 are switched along with it;
    // the panel itself stays enabled.
    for (QWidget* control : m_panel1->findChildren<QWidget*>()) control->setEnabled(series);
}

void TConfigForm::RadioButton4Click() { EnableRenamePanel(); }
void TConfigForm::RadioButton5Click() { EnableRenamePanel(); }

void TConfigForm::Edit1Change() {
    // While the start field is being retyped (empty) there is no example to show.
    try {
        // With rename text "IMG_", width index 2, start "7" and no extension callback, the label
        // reads "IMG_007.jpg"; if the callback returns "png", it reads "IMG_007.png".
        m_label5->setText(QString::fromStdString(
            RenameExample(m_edit1->text().toStdString(), m_comboBox1->currentIndex(), m_edit2->text().toStdString(),
                          m_exampleExtension ? m_exampleExtension() : std::string())));
    } catch (const base::ConvertError&) {
        m_label5->clear();
    }
}

void TConfigForm::ComboBox1Change() { Edit1Change(); }
void TConfigForm::Edit2Change() { Edit1Change(); }

void TConfigForm::UpDown1Click(int step) {
    const int value = base::StrToIntDef(m_edit2->text().toStdString(), kStartMin);
    // The step is clamped after it is applied, so Down from 1 gives 1 again and Up from 9999 stays
    // at 9999.
    m_edit2->setText(QString::number(std::clamp(value + step, kStartMin, kStartMax)));
}

void TConfigForm::Button1Click() {
    try {
        Store();
    } catch (const std::exception& error) {
        // The dialog stays open so the start number can be corrected; nothing was stored.
        base::ShowException(this, QString::fromStdString(error.what()));
        return;
    }
    accept();
}

void TConfigForm::Store() {
    RunOptions options;
    options.includeSubfolders = m_checkBox1->isChecked();
    // Overwrite and Skip are tested first; if neither is checked, the policy is Prompt, including
    // when no button is checked at all.
    options.existingFilePolicy = m_radioButton2->isChecked()   ? ExistingFilePolicy::Overwrite
                                 : m_radioButton3->isChecked() ? ExistingFilePolicy::Skip
                                                               : ExistingFilePolicy::Prompt;
    options.renameSeries = m_radioButton5->isChecked();
    options.renameText = m_edit1->text().toStdString();
    // currentIndex is -1 when nothing is selected, so it is raised to 0.
    options.numberWidthIndex = std::max(m_comboBox1->currentIndex(), 0);
    // Throws on an empty or non-numeric start field; because this comes before any write, nothing
    // is stored in that case.
    options.startNumber = base::StrToInt(m_edit2->text().toStdString());
    PhotoOptions photo;
    photo.turnUpright = m_uprightBox->isChecked();
    photo.keepFileDates = m_keepDatesBox->isChecked();
    // Only index 1 converts; any other index, -1 included, keeps the profile.
    photo.colourProfiles = m_profilesBox->currentIndex() == 1 ? ColourProfiles::ConvertToSrgb : ColourProfiles::Keep;
    // Clamped so that any index, -1 included, names an existing enum value.
    photo.metadata = static_cast<MetadataUse>(std::clamp(m_metadataBox->currentIndex(), 0, 2));
    options.keepFolderTree = m_keepTree->isChecked();
    // Three separate writes: if a later one throws, the earlier keys are already in Config.ini,
    // while the program-wide options below have not yet been replaced.
    StoreRunOptions(ConfigIni(), options);
    StoreRememberListOption(ConfigIni(), m_rememberList->isChecked());
    StorePhotoOptions(ConfigIni(), photo);
    // The program-wide copies change only after all three writes have succeeded.
    ProgramRunOptions() = options;
    ProgramPhotoOptions() = photo;
}

}  // namespace app
