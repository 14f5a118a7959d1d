#include "app/ui/main_window.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>

#include "app/ui/about_form.h"
#include "app/ui/help_menu.h"
#include "app/ui/program_windows.h"
#include "app/ui/remembered_list.h"
#include "app/ui/window_place.h"
#include "base/ini_file.h"
#include "base/project_dir.h"
#include "base/ui/prompt.h"
#include "filters/chain_applier.h"
#include "filters/effects_preset_record.h"
#include "filters/qt_text_raster.h"
#include "filters/ui/filter_list_panel.h"
#include "filters/ui/load_filter_form.h"
#include "filters/ui/save_filter_form.h"
#include "filters/ui/settings_dispatch.h"
#include "filters/watermark_preset_sections.h"
#include "imagelist/ui/image_list_panel.h"
#include "output/batch_engine.h"
#include "preview/ui/image_file_loader.h"
#include "preview/ui/image_view_widget.h"
#include "preview/ui/preview_panel.h"
#include "preview/ui/startup_picture.h"

namespace app {
namespace {

// What the previews show in place of a file that opened but could not be read.
QString UnreadableNotice(const std::string& path, const std::string& reason) {
    QString text =
        QStringLiteral("Cannot show %1").arg(QString::fromStdString(std::filesystem::path(path).filename().string()));
    if (!reason.empty()) text += '\n' + QString::fromStdString(reason);
    return text;
}

}  // namespace

// The after view's effect record is the preset's: the one the effect dialogs edit and every
// run copies.
struct TForm1::PresetParts {
    PresetParts(const std::string& folder, imageops::TEffectParams& effectRecord, filters::WatermarkSettings& mark)
        : effects(effectRecord), watermark(mark), store(folder, effects, watermark) {}
    filters::EffectsPresetPart effects;
    filters::WatermarkPresetPart watermark;
    filters::PresetStore store;
};

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent),
      m_textRaster(std::make_unique<filters::QtTextRaster>()),
      m_watermark(std::make_unique<filters::WatermarkSettings>(m_textRaster->Families())),
      m_applyChain([this](imageops::TImageView& view) { ApplyFilterChain(view); }) {
    setObjectName("Form1");
    setWindowTitle("Kelvane Photerra");
    // Splitters the user can drag: the previews take their share of a larger window.
    m_sides = new QSplitter(Qt::Horizontal, this);
    m_sides->setObjectName("SidesSplitter");
    m_lists = new QSplitter(Qt::Vertical, m_sides);
    m_lists->setObjectName("ListsSplitter");
    m_imageList = new imagelist::ImageListPanel(m_lists);
    m_filterList = new filters::FilterListPanel(m_lists);
    m_previews = new preview::PreviewPanel(m_sides);
    for (QSplitter* splitter : {m_sides, m_lists}) splitter->setChildrenCollapsible(false);
    m_lists->setStretchFactor(0, 3);
    m_lists->setStretchFactor(1, 2);
    m_sides->setContentsMargins(9, 9, 9, 9);
    setCentralWidget(m_sides);
    BuildMenus();
    resize(760, 580);
    // At this first size the previews have the room they need and no more.
    const int previews = m_previews->sizeHint().width();
    m_sides->setSizes({width() - previews - m_sides->handleWidth() - 18, previews});
    m_lists->setSizes({3 * height(), 2 * height()});

    connect(m_imageList, &imagelist::ImageListPanel::EntryClicked, this, &TForm1::ListView1Click);
    connect(m_imageList, &imagelist::ImageListPanel::EntryDoubleClicked, this, &TForm1::ListView1DblClick);
    // After any change of the entries the index clicked last may name another file.
    connect(m_imageList, &imagelist::ImageListPanel::EntriesChanged, this, &TForm1::ForgetLastClicked);
    connect(m_previews->ProcessButton(), &QToolButton::clicked, this, &TForm1::SpeedButton14Click);
    connect(m_filterList, &filters::FilterListPanel::SettingsRequested, this, &TForm1::SpeedButton11Click);
    connect(m_filterList, &filters::FilterListPanel::ChainChanged, this, &TForm1::RefreshAfterView);
    connect(m_filterList, &filters::FilterListPanel::LoadRequested, this, &TForm1::LoadFilterClick);
    connect(m_filterList, &filters::FilterListPanel::SaveRequested, this, &TForm1::SaveFilterClick);
    try {
        FormCreate();
    } catch (const std::exception& error) {
        base::ShowException(this, QString::fromStdString(error.what()));
    }
}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::BuildMenus() {
    QMenu* files = menuBar()->addMenu("&Files");
    files->setObjectName("Files1");
    const auto add = [](QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys = {}) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        action->setShortcut(keys);
        return action;
    };
    using imagelist::ImageListPanel;
    connect(add(files, "AddImages1", "&Add Images...", QKeySequence(Qt::CTRL | Qt::Key_O)), &QAction::triggered,
            m_imageList, &ImageListPanel::AddImage);
    connect(add(files, "AddFolder1", "Add &Folder...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)),
            &QAction::triggered, m_imageList, &ImageListPanel::AddFolder);
    connect(add(files, "Remove1", "&Remove"), &QAction::triggered, m_imageList, &ImageListPanel::Remove);
    connect(add(files, "Clear1", "&Clear"), &QAction::triggered, m_imageList, &ImageListPanel::Clear);
    files->addSeparator();
    connect(add(files, "LoadFiles1", "&Load Files..."), &QAction::triggered, m_imageList, &ImageListPanel::LoadList);
    connect(add(files, "SaveFiles1", "&Save Files..."), &QAction::triggered, m_imageList, &ImageListPanel::SaveList);
    files->addSeparator();
    // The big button's command, here for its shortcut.
    connect(add(files, "ProcessFiles1", "&Process Files...", QKeySequence(Qt::CTRL | Qt::Key_R)), &QAction::triggered,
            this, &TForm1::SpeedButton14Click);
    files->addSeparator();
    connect(add(files, "Exit1", "E&xit", QKeySequence::Quit), &QAction::triggered, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu("&View");
    view->setObjectName("View1");
    view->addAction(m_imageList->ThumbnailsAction());

    QMenu* filterMenu = menuBar()->addMenu("Fi&lters");
    filterMenu->setObjectName("Filters1");
    connect(add(filterMenu, "Settings1", "&Settings..."), &QAction::triggered, this, &TForm1::SpeedButton11Click);
    filterMenu->addSeparator();
    connect(add(filterMenu, "LoadFilter1", "&Load Filter..."), &QAction::triggered, this, &TForm1::LoadFilterClick);
    connect(add(filterMenu, "SaveFilter1", "S&ave Filter..."), &QAction::triggered, this, &TForm1::SaveFilterClick);
    BuildHelpMenu(*this, *menuBar()->addMenu("&Help"));
}

void TForm1::FormCreate() {
    m_imageList->ShowPlaceholder();
    m_imageList->AcceptDrops();
    // Qt paints every widget through a back buffer already: nothing to switch on.
    m_projectDir = &base::ProjectDir();
    m_presets = std::make_unique<PresetParts>(m_projectDir->ConfigFolder() + "Filters",
                                              m_previews->After().View().Proc().EffectParams, *m_watermark);
    // Without the Default preset the rest of the start-up does not run: the window opens
    // with an empty filter list.
    LoadPreset(m_presets->store.DefaultPresetFile());
    m_imageList->RefreshCountLabel();
    const imageops::TImageBuffer picture = preview::StartupPicture();
    m_previews->Before().SetImage(picture);
    m_previews->After().SetImage(picture);
    // The loaded chain is in force from the start: the after view and the count show it.
    RefreshAfterView();
    bool placed = false;
    try {
        if (RememberListOption(ConfigIni())) {
            const KeptList kept = RememberedList(m_projectDir->ConfigFolder());
            m_imageList->RestoreEntries(kept.entries, kept.roots);
        }
        placed = RestoreWindowPlace(ConfigIni(), *this, *m_sides, *m_lists);
        m_imageList->SetThumbnailMode(StoredThumbnailMode(ConfigIni()));
    } catch (const base::FileError&) {
        // An unreadable Config.ini is reported where the run options are read; the window
        // opens at its first size with an empty list.
    }
    if (SplashEnabled()) {
        // The window is not shown yet: without a place of its own it takes the middle of the
        // screen, and the splash the middle of the window.
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!placed && screen) move(screen->availableGeometry().center() - rect().center());
        TAboutForm splash(true, this);
        splash.move(geometry().center() - splash.rect().center());
        splash.exec();  // closes itself after its fades
    }
}

const filters::PresetStore& TForm1::Presets() const { return m_presets->store; }

void TForm1::SavePreset(const std::filesystem::path& filterFile) {
    m_presets->store.Save(filterFile, {m_filterList->Entries(), m_params});
}

void TForm1::LoadPreset(const std::filesystem::path& filterFile) {
    filters::ChainSettings chain;
    const std::vector<std::string> notes = m_presets->store.Load(filterFile, chain);
    m_filterList->SetEntries(chain.list);
    m_params = chain.params;
    for (const std::string& note : notes)
        base::CurrentPrompter().Message(this, "Note", QString::fromStdString(note), QMessageBox::Warning,
                                        QMessageBox::Ok);
}

void TForm1::closeEvent(QCloseEvent* event) {
    try {
        FormClose();
        event->accept();
    } catch (const std::exception& error) {
        base::ShowException(this, QString::fromStdString(error.what()));
        event->ignore();
    }
}

// A missing Filters folder is created, so the chain is never lost on exit.
void TForm1::FormClose() {
    SavePreset(m_presets->store.DefaultPresetFile());
    try {
        const imagelist::ImageList& images = m_imageList->Images();
        KeepList(m_projectDir->ConfigFolder(), {images.Entries(), images.Roots()}, RememberListOption(ConfigIni()));
    } catch (const base::FileError& error) {
        // Said, but the window still closes: the list is a convenience, the files are safe.
        base::ShowException(this, QString::fromStdString(error.what()));
    }
    try {
        StoreWindowPlace(ConfigIni(), *this, *m_sides, *m_lists);
        StoreThumbnailMode(ConfigIni(), m_imageList->ThumbnailMode());
    } catch (const base::FileError&) {
        // Where the window stood is not worth keeping the user from closing it.
    }
}

std::filesystem::path TForm1::ConfigIni() const { return m_projectDir->ConfigFolder() + "Config.ini"; }

void TForm1::FormDestroy() {
    base::DestroyProjectDir();
    m_projectDir = nullptr;
}

void TForm1::ListView1Click() {
    const std::optional<int> current = m_imageList->Current();
    if (!current) return;
    if (*current != m_lastClickedIndex) {
        m_previews->Before().SetAutoFit(true);
        m_previews->After().SetAutoFit(true);
        const std::string& path = m_imageList->Images().Entry(*current);
        imageops::TImageBuffer image;
        std::string reason;
        bool decoded = false;
        try {
            // A file that does not decode leaves the view empty and says why in it; one that
            // does not open is reported, and the next click tries again.
            decoded = preview::LoadImageFile(path, image, &reason);
        } catch (const std::exception& error) {
            base::ShowException(this, QString::fromStdString(error.what()));
            return;
        }
        m_previews->Before().SetImage(image);
        m_previews->Before().SetNotice(decoded ? QString() : UnreadableNotice(path, reason));
        if (m_afterViewTracking) RefreshAfterView();
    }
    m_lastClickedIndex = *current;
}

void TForm1::RefreshAfterView() {
    preview::ImageViewWidget& after = m_previews->After();
    after.ReplaceImage(m_previews->Before().Image());
    if (m_applyChain) {
        try {
            m_applyChain(after.View());
        } catch (const std::exception& error) {
            // The after view keeps what the chain had done so far.
            base::ShowException(this, QString::fromStdString(error.what()));
        }
    }
    after.ImageChanged();
    after.SetNotice(m_previews->Before().Notice());
    m_filterList->ChainShown();
}

void TForm1::SpeedButton11Click() {
    const std::optional<int> current = m_filterList->Current();
    if (!current) return;
    const std::string caption = m_filterList->List()->item(*current)->text().toStdString();
    const filters::SettingsTargets targets{this, m_previews->Before().Image(), m_previews->After(), m_params,
                                           Windows().MarkForm};
    const filters::SettingsOutcome outcome = filters::OpenFilterSettings(caption, targets);
    if (outcome.tick) m_filterList->TickQuietly(*current);
    if (outcome.refresh) RefreshAfterView();
}

void TForm1::SaveFilterClick() {
    if (filters::TSaveFilterForm* form = Windows().SaveFilterForm) form->exec();
}

void TForm1::LoadFilterClick() {
    if (filters::TLoadFilterForm* form = Windows().LoadFilterForm) {
        form->exec();
        if (form->result() == QDialog::Accepted && form->Chosen()) {
            try {
                LoadPreset(*form->Chosen());
            } catch (const std::exception& error) {
                base::ShowException(this, QString::fromStdString(error.what()));
            }
        }
    }
    // Also after a cancel or a failed load: the view shows the chain as it now stands.
    RefreshAfterView();
}

void TForm1::ApplyFilterChain(imageops::TImageView& view) {
    const filters::FilterList list = m_filterList->Entries();
    filters::ApplyChain(view, {list, m_params, *m_watermark, *m_textRaster});
}

const std::vector<std::string>& TForm1::ImageEntries() const { return m_imageList->Images().Entries(); }

output::BatchChain TForm1::ChainSnapshot() {
    return {m_filterList->Entries(), m_params, m_previews->After().View().Proc().EffectParams, *m_watermark,
            m_textRaster.get()};
}

void TForm1::ListView1DblClick() {
    if (m_imageList->Current() && m_openViewer) m_openViewer();
}

void TForm1::SpeedButton14Click() {
    if (m_imageList->Images().Count() == 0) {
        base::CurrentPrompter().Message(this, "Note", "No files in the list", QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    if (!m_openOutput) return;
    m_openOutput(m_previews->Before().Image());
    // The run may have written over listed files.
    m_imageList->ReadFactsAgain();
    update();
}

}  // namespace app
