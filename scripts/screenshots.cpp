// Takes the pictures of docs/screenshots/ from the real windows, on a fresh configuration folder:
//   photerra-screenshots FOLDER PICTURES small|large|photos
// small (a 1366 x 768 screen): the main window in list and in thumbnail mode, the watermark
// window, the Crop dialog refusing "abc", the overwrite question, the end-of-run summary and the
// output window on the WebP row with its settings page;
// large (1920 x 1080): the main window filling the screen; photos (1366 x 768): the previews of
// a portrait stored on its side and of an Adobe RGB photograph, made in PICTURES, the Options'
// Photos page and the log of their run into PICTURES/output. scripts/screenshots.sh runs it
// under Xvfb with a HOME of its own; it is built only with -DPHOTERRA_SCREENSHOTS=ON and not
// installed.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>

#include "app/startup.h"
#include "app/ui/application.h"
#include "app/ui/config_form.h"
#include "app/ui/main_window.h"
#include "app/ui/program_windows.h"
#include "base/project_dir.h"
#include "base/ui/prompt.h"
#include "filters/ui/crop_form.h"
#include "filters/ui/mark_form.h"
#include "imagelist/ui/file_facts_cache.h"
#include "imagelist/ui/image_list_panel.h"
#include "imagelist/ui/image_list_view.h"
#include "output/ui/output_form.h"
#include "scripts/screenshot_photos.h"

namespace {

QString g_folder;

void Settle(int milliseconds = 400) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The whole screen, as a user sees it (message boxes included).
void Grab(const QString& name) {
    const QString path = g_folder + '/' + name + ".png";
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Shows every message box as the program does; the boxes named in turn are photographed before
// they are answered: Yes to All, OK or No, whichever the box has.
class GrabbingPrompter final : public base::Prompter {
public:
    explicit GrabbingPrompter(base::Prompter& real) : m_real(real) {}
    std::deque<QString> names;

    QMessageBox::StandardButton Message(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) override {
        const QString name = names.empty() ? QString() : names.front();
        if (!names.empty()) names.pop_front();
        QTimer::singleShot(700, [name] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (!name.isEmpty()) Grab(name);
            for (QMessageBox::StandardButton answer : {QMessageBox::YesToAll, QMessageBox::Ok, QMessageBox::No})
                if (QAbstractButton* button = box->button(answer)) return button->click();
        });
        return m_real.Message(parent, title, text, icon, buttons);
    }

private:
    base::Prompter& m_real;
};

void WaitForTheList(imagelist::ImageListView& list) {
    for (int i = 0; i < 600 && !list.Facts().Idle(); ++i) Settle(50);
    Settle();
}

// Runs the list into a folder from the output window, answering every question; `beforeRun`
// and `afterRun` are called with the window open, the latter on its log.
void RunFromOutputWindow(app::TForm1& form, const QString& folder, const std::function<void()>& beforeRun = {},
                         const std::function<void()>& afterRun = {}) {
    output::TOutputForm& output = *app::Windows().OutputForm;
    QTimer::singleShot(500, [&output, folder, beforeRun, afterRun] {
        output.findChild<QLineEdit*>("Edit1")->setText(folder);
        if (beforeRun) beforeRun();
        output.findChild<QPushButton*>("Button1")->click();
        if (afterRun) afterRun();
        output.close();
    });
    form.findChild<QAction*>("ProcessFiles1")->trigger();
}

// The output window opened on a photograph, its list scrolled to the newest formats with WebP
// chosen, and WebP's settings page beside it showing the size of that photograph encoded at
// the page's settings.
void GrabFormatSettings(app::TForm1& form, int photograph) {
    form.ImageListSide().SelectOnly(photograph);
    form.ListView1Click();
    Settle();
    output::TOutputForm& output = *app::Windows().OutputForm;
    QTimer::singleShot(500, [&output] {
        auto* list = output.findChild<QTreeWidget*>("ListView1");
        QTreeWidgetItem* webp = list->topLevelItem(18);
        list->clearSelection();
        list->setCurrentItem(webp);
        webp->setSelected(true);
        list->scrollToBottom();
        QTimer::singleShot(800, [&output] {
            auto* page = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!page || page == &output) {
                std::fprintf(stderr, "the WebP settings page did not open\n");
                output.close();
                return;
            }
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            const int width = output.frameGeometry().width() + 12 + page->frameGeometry().width();
            output.move(screen.x() + (screen.width() - width) / 2, output.y());
            page->move(output.frameGeometry().right() + 12, output.frameGeometry().top());
            Settle(1500);
            Grab("format-settings-webp");
            page->reject();
            QTimer::singleShot(300, [&output] { output.close(); });
        });
        output.findChild<QToolButton*>("SpeedButton1")->click();
    });
    form.findChild<QAction*>("ProcessFiles1")->trigger();
}

// The two photographs selected in turn, each upright and in its own colours in both previews,
// then their run's log.
void TakePhotoShots(app::TForm1& form, const std::filesystem::path& pictures) {
    screenshots::WritePhotoFixtures(pictures);
    form.ImageListSide().AddPaths({(pictures / "portrait.jpg").string(), (pictures / "adobe-rgb.jpg").string()});
    WaitForTheList(*form.findChild<imagelist::ImageListView*>("ListView1"));
    for (const auto& [index, name] : {std::pair{0, "upright-before-after"}, {1, "colour-profile-before-after"}}) {
        form.ImageListSide().SelectOnly(index);
        form.ListView1Click();
        Settle();
        Grab(name);
    }
    // The run converts to sRGB and keeps the metadata (Options, Photos), so that its log has
    // something to say of each photograph.
    const auto choosePhotoOptions = [] {
        QDialog& options = *app::Windows().ConfigForm;
        options.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(1);
        options.findChild<QComboBox*>("ColourProfilesBox")->setCurrentIndex(1);
        options.findChild<QComboBox*>("MetadataBox")->setCurrentIndex(1);
        Settle();
        Grab("options-photos");
        options.findChild<QPushButton*>("Button1")->click();
    };
    const std::filesystem::path folder = pictures / "output";
    std::filesystem::create_directories(folder);
    RunFromOutputWindow(
        form, QString::fromStdString(folder.string() + '/'),
        [choosePhotoOptions] {
            QTimer::singleShot(500, choosePhotoOptions);
            app::Windows().OutputForm->findChild<QPushButton*>("Button5")->click();
        },
        [] {
            // The log scrolled to the end of its detail column.
            auto* log = app::Windows().OutputForm->findChild<QTreeWidget*>("ListView2");
            log->horizontalScrollBar()->setValue(log->horizontalScrollBar()->maximum());
            Settle();
            Grab("photo-run-log");
        });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FOLDER PICTURES small|large|photos\n", argv[0]);
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    const std::filesystem::path pictures = argv[2];
    const bool small = std::string(argv[3]) == "small";
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    app::InitialiseFolders(program);
    app::InstallDefaultFilters(app::BundledDataFolder(program), base::ProjectDir().ConfigFolder());
    app::PhoterraApplication application(argc, argv);
    GrabbingPrompter prompter(base::CurrentPrompter());
    base::SetPrompter(&prompter);

    app::WindowSet windows;
    app::TForm1& form = *app::Windows().Form1;
    form.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    form.show();
    if (std::string(argv[3]) == "photos") {
        TakePhotoShots(form, pictures);
        return 0;
    }
    form.ImageListSide().AddPaths({pictures.string()});
    form.ImageListSide().SelectOnly(0);
    form.ListView1Click();
    auto& list = *form.findChild<imagelist::ImageListView*>("ListView1");
    WaitForTheList(list);
    if (!small) {
        Grab("main-window-1920x1080");
        return 0;
    }
    Grab("main-window-list");
    form.ImageListSide().SetThumbnailMode(true);
    WaitForTheList(list);
    Grab("main-window-thumbnails");
    form.ImageListSide().SetThumbnailMode(false);

    filters::TMarkForm& mark = *app::Windows().MarkForm;
    mark.show();
    mark.move(QGuiApplication::primaryScreen()->availableGeometry().center() - mark.rect().center());
    Settle(800);
    Grab("watermark-window");
    mark.hide();

    {
        filters::TCropForm crop(&form);
        crop.Open({10, 10, 10, 10, 0});
        crop.show();
        Settle();
        auto* edit = crop.findChild<QLineEdit*>("Edit1");
        edit->setText("abc");
        crop.findChild<QPushButton*>("Button1")->click();
        Settle();
        if (!crop.isVisible()) std::fprintf(stderr, "the Crop dialog closed on a bad field\n");
        // The marked field says why in its tool tip, as when the pointer rests on it.
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), edit->toolTip(), edit);
        Settle(800);
        Grab("crop-refuses-abc");
    }

    // Two runs into one folder: the second meets the first one's files.
    const QString outputFolder = QString::fromStdString((pictures.parent_path() / "output").string() + '/');
    std::filesystem::create_directories(outputFolder.toStdString());
    for (const bool photographed : {false, true}) {
        if (photographed) prompter.names = {"overwrite-question", "run-summary"};
        RunFromOutputWindow(form, outputFolder);
    }
    GrabFormatSettings(form, 3);  // sunset.jpg
    return 0;
}
