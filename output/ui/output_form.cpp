/*
 * Builds the Output Settings dialog in code and drives its life. The constructor lays out the
 * format list, the hidden preview view, the folder field and the buttons, wires each signal to its
 * handler, and then calls FormCreate to read the stored folder, the selected row and Format.dat.
 * showEvent resets the page and the focus. done refuses to close while m_running is set; otherwise
 * FormClose saves the row and the format settings and empties the log and the preview. The start
 * button switches between StartRun and StopRun, and SetRunning locks the other controls for the
 * length of a run.
 */
#include "output/ui/output_form.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <system_error>

#include "app/output_settings.h"
#include "base/ini_file.h"
#include "base/project_dir.h"
#include "base/ui/prompt.h"
#include "output/format_catalogue.h"
#include "output/ui/format_settings_dialog.h"
#include "output/ui/message_log_page.h"
#include "preview/ui/image_view_widget.h"

namespace output {
namespace {

std::filesystem::path ConfigIni() { return base::ProjectDir().ConfigFolder() + "Config.ini"; }
std::filesystem::path FormatDat() { return base::ProjectDir().ConfigFolder() + "Format.dat"; }

// Converts with an explicit length, so a string_view that is not null-terminated is read only up
// to its size.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A coloured disc with a white sign: an arrow for the run the button starts, a square
// for the run it stops.
QIcon RunIcon(bool stop) {
    // Drawn at 36 pixels to match the start button's 36-pixel icon size; the 32-pixel disc is
    // inset by 2 so its 1.5-pixel outline is not clipped at the edge.
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(stop ? QColor(130, 30, 30) : QColor(30, 100, 60), 1.5));
    painter.setBrush(stop ? QColor(200, 56, 56) : QColor(56, 160, 96));
    painter.drawEllipse(QRectF(2, 2, 32, 32));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    if (stop) {
        painter.drawRect(QRectF(12, 12, 12, 12));
    } else {
        QPainterPath arrow;
        // A right-pointing triangle whose tip at (26, 18) lies on the disc's horizontal centre
        // line.
        arrow.moveTo(14, 10);
        arrow.lineTo(26, 18);
        arrow.lineTo(14, 26);
        arrow.closeSubpath();
        painter.drawPath(arrow);
    }
    return QIcon(pixmap);
}

QToolButton* FolderButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    // The icon comes from the parent's style, so it matches the group box the button sits in.
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    return button;
}

}  // namespace

TOutputForm::TOutputForm(QWidget* parent) : QDialog(parent) {
    setObjectName("OutputForm");
    setWindowTitle("Output Settings");

    m_pageControl1 = new QTabWidget(this);
    m_pageControl1->setObjectName("PageControl1");
    auto* options = new QWidget(m_pageControl1);
    options->setObjectName("TabSheet1");
    auto* formats = new QGroupBox("Choose the output formats:", options);
    m_listView1 = new QTreeWidget(formats);
    m_listView1->setObjectName("ListView1");
    m_listView1->setHeaderLabels({"Formate", "Explain", "Settings"});
    m_listView1->setRootIsDecorated(false);
    m_listView1->setUniformRowHeights(true);
    m_listView1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView1->setItemsExpandable(false);
    // The rows must exist before BuildCatalogue can measure them; the header is made fixed only
    // afterwards, so the user cannot drag the widths it computed.
    BuildCatalogue();
    QHeaderView* header = m_listView1->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    m_speedButton1 = new QToolButton(formats);
    m_speedButton1->setObjectName("SpeedButton1");
    m_speedButton1->setText("Settings");
    m_speedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_speedButton1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_speedButton1->setIconSize(QSize(24, 24));
    m_speedButton1->setFixedWidth(76);
    auto* mark = new QLabel("* Have Settings", formats);
    mark->setObjectName("Label1");
    mark->setAlignment(Qt::AlignCenter);
    // Holds the preview image and owns the format settings; never shown.
    m_imageView1 = new preview::ImageViewWidget(options);
    m_imageView1->setObjectName("ImageView1");
    m_imageView1->setFixedSize(105, 105);
    m_imageView1->setVisible(false);
    // Built on the hidden view's image view, so it must come after m_imageView1; its Params are
    // what FormCreate loads, the settings dialog edits and FormClose saves.
    m_io = std::make_unique<TImageIO>(m_imageView1->View());

    auto* side = new QVBoxLayout;
    side->addWidget(m_speedButton1, 0, Qt::AlignHCenter);
    side->addWidget(mark);
    side->addStretch();
    auto* formatsLayout = new QHBoxLayout(formats);
    formatsLayout->addWidget(m_listView1, 1);
    formatsLayout->addLayout(side);
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(formats);
    m_pageControl1->addTab(options, "Output Options");
    m_logPage = new MessageLogPage(m_pageControl1);
    m_pageControl1->addTab(m_logPage, "Message Log");

    auto* folderGroup = new QGroupBox("Output Folder:", this);
    m_edit1 = new QLineEdit(folderGroup);
    m_edit1->setObjectName("Edit1");
    m_speedButton13 = FolderButton(folderGroup, "SpeedButton13", QStyle::SP_DirOpenIcon, "Choose the output folder");
    m_speedButton9 = FolderButton(folderGroup, "SpeedButton9", QStyle::SP_DirLinkIcon, "Open the output folder");
    auto* folderLayout = new QHBoxLayout(folderGroup);
    folderLayout->addWidget(m_edit1, 1);
    folderLayout->addWidget(m_speedButton13);
    folderLayout->addWidget(m_speedButton9);

    m_button5 = new QPushButton("Options", this);
    m_button5->setObjectName("Button5");
    m_checkButton = new QPushButton("Check", this);
    m_checkButton->setObjectName("CheckButton");
    m_checkButton->setToolTip("What a run would do with each file, before it runs");
    m_button1 = new QPushButton(this);
    m_button1->setObjectName("Button1");
    // A fixed size, so switching the caption between "Process Now !" and "Cancel" does not resize
    // the fixed-size window.
    m_button1->setFixedSize(177, 46);
    m_button1->setIcon(RunIcon(false));
    m_button1->setIconSize(QSize(36, 36));
    m_closeButton = new QPushButton("Close", this);
    m_closeButton->setObjectName("Button2");
    // Enter in the folder field must neither start a run nor close the window.
    for (QPushButton* button : {m_button5, m_checkButton, m_button1, m_closeButton}) button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_button5, 0, Qt::AlignVCenter);
    buttons->addWidget(m_checkButton, 0, Qt::AlignVCenter);
    buttons->addStretch();
    buttons->addWidget(m_button1);
    buttons->addStretch();
    buttons->addWidget(m_closeButton, 0, Qt::AlignVCenter);

    auto* root = new QVBoxLayout(this);
    root->addWidget(m_pageControl1, 1);
    root->addWidget(folderGroup);
    root->addLayout(buttons);

    connect(m_speedButton1, &QToolButton::clicked, this, &TOutputForm::SpeedButton1Click);
    // A double-click on a row opens that format's settings, exactly as the Settings button does.
    connect(m_listView1, &QTreeWidget::itemDoubleClicked, this, &TOutputForm::SpeedButton1Click);
    connect(m_speedButton13, &QToolButton::clicked, this, &TOutputForm::SpeedButton13Click);
    connect(m_speedButton9, &QToolButton::clicked, this, &TOutputForm::SpeedButton9Click);
    // The log page's open-folder command opens the folder typed in the field, not the one stored
    // in Config.ini.
    connect(m_logPage, &MessageLogPage::OpenFolderClicked, this, &TOutputForm::SpeedButton9Click);
    connect(m_button5, &QPushButton::clicked, this, &TOutputForm::Button5Click);
    connect(m_button1, &QPushButton::clicked, this, &TOutputForm::Button1Click);
    connect(m_checkButton, &QPushButton::clicked, this, &TOutputForm::CheckButtonClick);
    // accept goes through done, which ignores it while a run is going on.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);

    // Fixed at what the controls need, however wide the font makes the columns.
    root->setSizeConstraint(QLayout::SetFixedSize);
    // Called last, because its steps fill m_edit1, select in m_listView1 and load into m_io, all
    // of which are created above.
    FormCreate();
}

void TOutputForm::BuildCatalogue() {
    for (const FormatRow& row : kFormatRows)
        m_listView1->addTopLevelItem(
            new QTreeWidgetItem(QStringList{Text(row.Code()), Text(row.Description()), Text(row.SettingsMark())}));
    // 150, 200 and 50 pixels, or what the texts need in a wider font.
    QHeaderView* header = m_listView1->header();
    int total = 0;
    // Each column first fits its texts and then gets at least its minimum: a code column whose
    // texts need 180 pixels keeps 180, while one that needs 120 is widened to 150.
    for (const auto& [column, width] : {std::pair{0, 150}, {1, 200}, {2, 50}}) {
        m_listView1->resizeColumnToContents(column);
        header->resizeSection(column, std::max(width, header->sectionSize(column)));
        total += header->sectionSize(column);
    }
    // The sum of the three widths plus a vertical scroll bar and both frame edges, so no column is
    // ever cut off.
    m_listView1->setMinimumWidth(total + m_listView1->verticalScrollBar()->sizeHint().width() +
                                 2 * m_listView1->frameWidth());
    // Every format in sight: the list is short and fixed.
    m_listView1->setMinimumHeight(std::max(250, header->sizeHint().height() +
                                                    m_listView1->sizeHintForRow(0) * m_listView1->topLevelItemCount() +
                                                    2 * m_listView1->frameWidth()));
}

TOutputForm::~TOutputForm() = default;

void TOutputForm::FormCreate() {
    // Each step is reported on its own, so one fault does not leave the others undone.
    const auto step = [this](const auto& run) {
        try {
            run();
        } catch (const std::exception& error) {
            base::ShowException(this, QString::fromStdString(error.what()));
        }
    };
    step([this] { SetupOutputFolder(); });
    // The stored row goes through SelectRow, so a row outside the catalogue leaves nothing
    // selected.
    step([this] { SelectRow(app::StoredFormatRow(base::IniFile(ConfigIni()))); });
    step([this] {
        // The first start has no settings yet: the defaults hold, with nothing to report.
        std::error_code error;
        // The error_code overload never throws; a path that cannot be checked counts as absent.
        if (!std::filesystem::exists(FormatDat(), error)) return;
        // If LoadFormatFile throws, the reset below is skipped and the flag stays true, so
        // FormClose will not overwrite the unreadable file; an accepted settings dialog clears the
        // flag again.
        m_keepFormatFile = true;
        LoadFormatFile(FormatDat(), m_io->Params);
        m_keepFormatFile = false;
    });
}

void TOutputForm::SetupOutputFolder() {
    // When the last run's folder no longer exists, the default folder replaces it before the field
    // shows it.
    if (!app::LastRunFolderExists(base::IniFile(ConfigIni())))
        base::ProjectDir().SetOutputFolder(app::DefaultOutputFolder());
    m_edit1->setText(QString::fromStdString(base::ProjectDir().OutputFolder()));
}

void TOutputForm::SelectRow(int row) {
    m_listView1->clearSelection();
    // topLevelItem returns nullptr for -1 or for any index past the end, which leaves the list
    // with no selection.
    if (QTreeWidgetItem* item = m_listView1->topLevelItem(row)) {
        m_listView1->setCurrentItem(item);
        item->setSelected(true);
    }
}

int TOutputForm::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = m_listView1->selectedItems();
    // The list allows a single selection, so the front item is the only one.
    return selected.isEmpty() ? -1 : m_listView1->indexOfTopLevelItem(selected.front());
}

void TOutputForm::SetPreviewImage(const imageops::TImageBuffer& image) { m_imageView1->SetImage(image); }

void TOutputForm::SetDesktopShell(DesktopShell* shell) { m_logPage->SetDesktopShell(shell); }

void TOutputForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TOutputForm::FormShow() {
    m_pageControl1->setCurrentIndex(0);
    m_listView1->setFocus();
}

void TOutputForm::done(int result) {
    // A run goes on inside the start button's handler: the window stays until it has ended.
    if (m_running) return;
    // The row and the format settings are saved on every close, since this window is only hidden
    // and shown again.
    FormClose();
    QDialog::done(result);
}

void TOutputForm::FormClose() {
    // Each file on its own: one that cannot be written does not cost the other its save.
    const auto save = [this](const auto& write) {
        try {
            write();
        } catch (const std::exception& error) {
            base::ShowException(this, QString::fromStdString(error.what()));
        }
    };
    // The row alone; the folder is written with it only when a run starts, through
    // StoreFormatRow(true) in Button1Click.
    save([this] { StoreFormatRow(false); });
    if (!m_keepFormatFile) save([this] { SaveFormatFile(FormatDat(), m_io->Params); });
    m_logPage->Clear();
    // An empty buffer releases the preview copy while the window is closed.
    m_imageView1->SetImage(imageops::TImageBuffer());
}

void TOutputForm::StoreFormatRow(bool withFolder) {
    base::IniFile config(ConfigIni());
    app::StoreFormatRow(config, SelectedRow(),
                        withFolder ? std::optional(base::ProjectDir().OutputFolder()) : std::nullopt);
}

void TOutputForm::SpeedButton1Click() {
    const FormatRow* row = FindFormatRow(SelectedRow());
    // A missing row, or a format without a settings page, opens nothing.
    if (!row || row->page == SettingsPage::None) return;
    TFormatSettingsDialog dialog(row->page, m_io->Params, m_imageView1->Image(), this);
    if (dialog.exec() == QDialog::Accepted) {
        m_io->Params = dialog.Values();
        // An accepted change makes Format.dat writable again at the next close, even if it could
        // not be read at start-up.
        m_keepFormatFile = false;
    }
}

void TOutputForm::SpeedButton13Click() {
    const QString chosen = base::CurrentPrompter().ChooseFolderFrom(this, "Please choose directory", m_edit1->text());
    // An empty choice leaves both the folder and the field as they were.
    if (chosen.isEmpty()) return;
    try {
        base::ProjectDir().SetOutputFolder(chosen.toStdString());
        base::IniFile(ConfigIni()).WriteString("Other", "ImageDir", base::ProjectDir().OutputFolder());
    } catch (const std::exception& error) {
        base::ShowException(this, QString::fromStdString(error.what()));
        return;
    }
    // The field changes only after both the project folder and Config.ini have taken the new
    // folder.
    m_edit1->setText(QString::fromStdString(base::WithTrailingSeparator(chosen.toStdString())));
}

void TOutputForm::SpeedButton9Click() { m_logPage->OpenFolder(m_edit1->text().toStdString()); }

void TOutputForm::Button5Click() {
    if (m_openOptions) m_openOptions();
}

void TOutputForm::Button1Click() {
    // The run uses the text in the field, which the user may have typed by hand, not the stored
    // project folder.
    const std::filesystem::path folder = m_edit1->text().toStdString();
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be examined counts as not
    // existing.
    if (!std::filesystem::is_directory(folder, error)) {
        base::CurrentPrompter().Message(this, "Note", "The output folder does not exist", QMessageBox::Warning,
                                        QMessageBox::Ok);
        return;
    }
    // A failure to store the settings is reported, but the run still goes ahead.
    try {
        StoreFormatRow(true);
    } catch (const std::exception& failure) {
        base::ShowException(this, QString::fromStdString(failure.what()));
    }
    // During a run, events pumped from inside StartRun bring a click on this same button here;
    // m_running then turns that click into a cancel.
    if (m_running) {
        StopRun();
        return;
    }
    // StartRun returns only once the run has ended or been cancelled.
    StartRun(folder);
}

void TOutputForm::StopRun() {
    // The button stays off until the current file's step has ended, so no second run can
    // start inside this one.
    m_runFlag = false;
    // The caption and icon go back to idle at once, while the run itself finishes its current file
    // first.
    m_button1->setText("Process Now !");
    m_button1->setIcon(RunIcon(false));
    m_button1->setEnabled(false);
}

void TOutputForm::SetRunning(bool running) {
    m_running = running;
    // cancelRequested reads !m_runFlag, so setting it together with m_running arms a fresh run
    // that is not yet cancelled.
    m_runFlag = running;
    m_button1->setText(running ? "Cancel" : "Process Now !");
    m_button1->setIcon(RunIcon(running));
    // Turns the button back on after StopRun disabled it.
    m_button1->setEnabled(true);
    // While files are being written, nothing that changes the run's inputs or its log.
    for (QWidget* control : std::initializer_list<QWidget*>{m_closeButton, m_button5, m_checkButton, m_edit1,
                                                            m_speedButton13, m_listView1, m_speedButton1})
        control->setEnabled(!running);
    m_logPage->SetCommandsEnabled(!running);
}

}  // namespace output
