/*
 * Checks how the program's windows start up and shut down, with a recording prompter in place of
 * message boxes, so any message shown during start-up becomes either a failure or an expected
 * count. SplashWatch lets the splash run during one scope and inspects whichever modal window is
 * active when the first event loop turns. Each test gets a fresh temporary configuration folder
 * from init, and whether the Default preset exists there decides whether start-up reaches the
 * splash.
 */
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/ui/about_form.h"
#include "app/ui/config_form.h"
#include "app/ui/main_window.h"
#include "app/ui/program_windows.h"
#include "base/project_dir.h"
#include "base/ui/prompt.h"
#include "filters/ui/mark_form.h"
#include "output/ui/output_form.h"
#include "preview/ui/view_form.h"

namespace {

class RecordingPrompter final : public base::Prompter {
public:
    QMessageBox::StandardButton Message(QWidget*, const QString& title, const QString& text, QMessageBox::Icon,
                                        QMessageBox::StandardButtons) override {
        // Title and text are kept in one string, so tests can search both with a single contains.
        messages << title + ": " + text;
        return QMessageBox::Ok;
    }
    QStringList messages;
};

// Lets the splash run for one scope, and notes every modal window that opens meanwhile.
class SplashWatch {
public:
    // The variable's previous value is saved so the destructor can put it back; setting it to "0"
    // for the scope lets the splash run.
    SplashWatch() : m_saved(qgetenv("PHOTERRA_NO_SPLASH")) {
        qputenv("PHOTERRA_NO_SPLASH", "0");
        // A zero timer fires at the first event loop that runs. When a splash opens, that loop is
        // the splash's own modal loop, so the active modal widget is then the splash. Because it
        // is single-shot, splashes can reach at most one per watch.
        QTimer::singleShot(0, &m_context, [this] { Look(); });
    }
    ~SplashWatch() { qputenv("PHOTERRA_NO_SPLASH", m_saved); }

    int splashes = 0;
    bool ownerWasVisible = false;
    bool centredOnOwner = false;

private:
    void Look() {
        auto* splash = qobject_cast<app::TAboutForm*>(QApplication::activeModalWidget());
        // If no modal window is active at that moment, no splash ran and the count stays at zero.
        if (!splash) return;
        ++splashes;
        QVERIFY(splash->Splash());
        ownerWasVisible = splash->parentWidget()->isVisible();
        // Only the centre points are compared, so the splash counts as centred even though its
        // size differs from the owner's.
        centredOnOwner = splash->geometry().center() == splash->parentWidget()->geometry().center();
        splash->accept();  // no need to sit through its fades
    }
    QByteArray m_saved;
    QObject m_context;  // ends the look-out with the scope when no modal loop ran it
};

}  // namespace

class StartupWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Replacing the previous directory deletes it, so no preset or kept file carries over from
        // an earlier test.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        base::ProjectDir().SetConfigFolder(m_dir->path().toStdString() + "/config");
        base::SetPrompter(&m_prompter);
        m_prompter.messages.clear();
    }
    void cleanup() { base::SetPrompter(nullptr); }

    void createsWindowsInOrderAndClosesCleanly() {
        std::filesystem::create_directories(base::ProjectDir().ConfigFolder() + "Filters");
        std::ofstream(base::ProjectDir().ConfigFolder() + "Filters/Default.filter") << "x";
        {
            app::WindowSet windows;
            app::ProgramWindows& w = app::Windows();
            QVERIFY(w.OutputForm && w.MarkForm && w.Form1 && w.ViewForm && w.ConfigForm && w.LoadFilterForm &&
                    w.SaveFilterForm);
            QCOMPARE(w.Form1->windowTitle(), QString("Kelvane Photerra"));
            QVERIFY(w.OutputForm->parent() == nullptr);
            QVERIFY(w.MarkForm->parent() == nullptr);
            QCOMPARE(w.ViewForm->parent(), w.Form1);
            QCOMPARE(w.ConfigForm->parent(), w.OutputForm);  // above the window that opens it
            // The rename example ends in the extension of the format selected there.
            w.OutputForm->findChild<QTreeWidget*>("ListView1")
                ->setCurrentItem(w.OutputForm->findChild<QTreeWidget*>("ListView1")->topLevelItem(3));
            w.ConfigForm->show();
            // The label is read after the options form is shown, so it reflects the format row
            // chosen in the output form just before.
            QVERIFY(w.ConfigForm->findChild<QLabel*>("Label5")->text().endsWith(".png"));
            w.ConfigForm->hide();
            w.Form1->show();
            QVERIFY(w.Form1->close());
        }
        QVERIFY(m_prompter.messages.isEmpty());
        QVERIFY2(!base::ProjectDirExists(), "the folder holder goes with the main window");
        // Leaving the WindowSet scope must also clear the global window registry.
        QVERIFY(app::Windows().Form1 == nullptr);
    }

    void splashComesAfterThePresetAndBeforeTheWindowShows() {
        std::filesystem::create_directories(base::ProjectDir().ConfigFolder() + "Filters");
        std::ofstream(base::ProjectDir().ConfigFolder() + "Filters/Default.filter") << "x";
        SplashWatch watch;
        app::TForm1 form;
        QCOMPARE(watch.splashes, 1);
        QVERIFY(!watch.ownerWasVisible);
        QVERIFY(watch.centredOnOwner);
    }

    // No Default.filter is written here, so start-up meets a missing preset, and exactly one
    // message must name both the file and the failure.
    void missingDefaultPresetIsReportedAndTheWindowStillOpens() {
        SplashWatch watch;
        app::WindowSet windows;
        QCOMPARE(watch.splashes, 0);  // the start-up stops at the preset
        QCOMPARE(m_prompter.messages.size(), 1);
        QVERIFY(m_prompter.messages.front().contains("Cannot open file"));
        QVERIFY(m_prompter.messages.front().contains("Default.filter"));
        // Closing creates the Filters folder rather than losing the chain.
        QVERIFY(app::Windows().Form1->close());
        QVERIFY(std::filesystem::is_directory(m_dir->path().toStdString() + "/config/Filters"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingPrompter m_prompter;
};

QTEST_MAIN(StartupWindowsTest)
#include "startup_windows_test.moc"
