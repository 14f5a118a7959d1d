/*
 * Drives the main window from the keyboard alone: stepping and Enter on the image list, menu
 * titles, mnemonics and shortcuts, and the Tab order. Each test gets a fresh environment and
 * window from init. The environment's scripted prompter supplies chosen files and records the
 * messages shown. The viewer opener is replaced by a counter, so Enter can be counted without
 * opening a viewer.
 */
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QtTest>
#include <filesystem>

#include "app/ui/main_window.h"
#include "imagelist/ui/image_list_view.h"
#include "preview/ui/image_view_widget.h"
#include "scripted_prompter.h"

// The main window worked from the keyboard alone.
class MainWindowKeysTest : public QObject {
    Q_OBJECT
private slots:
    // Both widgets are found by object name, and the test stops here if either is missing.
    void init() {
        m_env = std::make_unique<MainWindowEnvironment>();
        m_form = std::make_unique<app::TForm1>();
        m_form->show();
        m_list = m_form->findChild<imagelist::ImageListView*>("ListView1");
        m_before = m_form->findChild<preview::ImageViewWidget*>("ImageView1");
        QVERIFY(m_list && m_before);
    }
    // The window is destroyed before the environment it was created in.
    void cleanup() {
        m_form.reset();
        m_env.reset();
    }

    // Stepping with the keys shows each entry as a click does; Enter opens the viewer on it.
    void arrowKeysShowTheEntryAndEnterOpensTheViewer() {
        int viewerOpened = 0;
        m_form->SetViewerOpener([&] { ++viewerOpened; });
        // Widths 3, 5 and 7 let the before view's image width tell which entry is shown.
        // AddImages1 takes its files from the prompter.
        m_env->prompter.imageFiles = {Write("a.png", QSize(3, 1)), Write("b.png", QSize(5, 1)),
                                      Write("c.png", QSize(7, 1))};
        m_form->findChild<QAction*>("AddImages1")->trigger();
        m_list->setFocus();
        // No row is current yet, so Return opens nothing.
        QTest::keyClick(m_list, Qt::Key_Return);
        QCOMPARE(viewerOpened, 0);  // nothing current yet

        struct Step {
            Qt::Key key;
            int width;  // of the picture the before view then shows
        };
        m_list->setCurrentRow(0);
        // From row 0, Down goes to b (5), Down to c (7), Home back to a (3), End to c (7), and Up
        // to b (5).
        for (const Step& step : {Step{Qt::Key_Down, 5}, Step{Qt::Key_Down, 7}, Step{Qt::Key_Home, 3},
                                 Step{Qt::Key_End, 7}, Step{Qt::Key_Up, 5}}) {
            QTest::keyClick(m_list, step.key);
            QCOMPARE(m_before->Image().Width(), step.width);
        }
        QTest::keyClick(m_list, Qt::Key_Return);
        // Keypad Enter opens the viewer as Return does, so the count reaches 2.
        QTest::keyClick(m_list, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(viewerOpened, 2);
    }

    void menusHaveMnemonicsAndTheUsualShortcuts() {
        QStringList titles;
        for (const QAction* menu : m_form->menuBar()->actions()) titles << menu->text();
        QCOMPARE(titles, QStringList({"&Files", "&View", "Fi&lters", "&Help"}));
        struct Case {
            const char* action;
            QKeySequence keys;
        };
        for (const Case& c :
             {Case{"AddImages1", QKeySequence("Ctrl+O")}, Case{"AddFolder1", QKeySequence("Ctrl+Shift+O")},
              Case{"ProcessFiles1", QKeySequence("Ctrl+R")}, Case{"ThumbnailsAction", QKeySequence("Ctrl+T")},
              Case{"w1", QKeySequence("F1")}}) {
            const QAction* action = m_form->findChild<QAction*>(c.action);
            QVERIFY2(action, c.action);
            QCOMPARE(action->shortcut(), c.keys);
        }
        // Every entry of a menu is reached by a letter of its own.
        for (const char* name : {"Files1", "View1", "Filters1", "Help1"}) {
            // For each menu, the lowercased letter after '&' is collected. Separators and w1 are
            // skipped, and a letter already seen fails the test.
            QSet<QChar> letters;
            for (const QAction* action : m_form->findChild<QMenu*>(name)->actions()) {
                if (action->isSeparator() || action->objectName() == "w1") continue;
                const qsizetype at = action->text().indexOf('&');
                // An '&' must be present and must not be the last character, or there is no letter
                // to read.
                QVERIFY2(at >= 0 && at + 1 < action->text().size(), qPrintable(action->text()));
                const QChar letter = action->text().at(at + 1).toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(action->text()));
                letters.insert(letter);
            }
        }
        // Ctrl+R with an empty list says so, as the button does.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // The window must be active for the shortcut to reach it, hence the wait above. Exactly
        // one message is expected.
        QTest::keySequence(m_form.get(), QKeySequence("Ctrl+R"));
        QCOMPARE(m_env->prompter.messages.size(), 1);
        QCOMPARE(m_env->prompter.messages.front().text, QString("No files in the list"));
    }

    // Tab goes down the left column, the image list's controls before the filter list's
    // (whose list takes no Tab), then to "Process Files"; the previews are passed over.
    void tabFollowsTheLayout() {
        m_env->prompter.imageFiles = {"/p/a.jpg"};
        m_form->findChild<QAction*>("AddImages1")->trigger();
        QStringList order;
        QWidget* widget = m_form.get();
        // Walks the focus chain from the window until it comes back around. It keeps only widgets
        // that take Tab focus, are visible within the window and are enabled.
        do {
            widget = widget->nextInFocusChain();
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(m_form.get()) && widget->isEnabled())
                order << widget->objectName();
        } while (widget != m_form.get());
        QCOMPARE(order,
                 QStringList({"AddImageButton", "AddFolderButton", "RemoveButton", "ListView1", "ThumbnailsButton",
                              "ImageMoveUp", "ImageMoveDown", "ImageMoveTop", "ImageMoveBottom", "SpeedButton11",
                              "FilterMoveUp", "FilterMoveDown", "FilterMoveTop", "FilterMoveBottom", "SpeedButton14"}));
    }

private:
    // Saves a flat-coloured PNG into the environment's folder. If saving fails, the run stops with
    // qFatal.
    QString Write(const char* name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = QString::fromStdString((m_env->Folder() / name).string());
        if (!image.save(path, "PNG")) qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    std::unique_ptr<MainWindowEnvironment> m_env;
    std::unique_ptr<app::TForm1> m_form;
    imagelist::ImageListView* m_list = nullptr;
    preview::ImageViewWidget* m_before = nullptr;
};

QTEST_MAIN(MainWindowKeysTest)
#include "main_window_keys_test.moc"
