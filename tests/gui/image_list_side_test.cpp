/*
 * Tests the image-list side of the main form: menus, adding files and folders, drops, start paths,
 * removal, moves, and saving and loading list files. Each test builds a fresh environment and a
 * shown form, then finds the list view, the count label and both menus by object name. Commands
 * are run by triggering actions found by caption. The environment's ScriptedPrompter supplies file
 * and folder choices and answers to questions, and records the messages shown. Files the commands
 * need are made under the environment's folder with Touch.
 */
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/run_options.h"
#include "app/ui/main_window.h"
#include "imagelist/ui/image_list_panel.h"
#include "imagelist/ui/image_list_view.h"
#include "scripted_prompter.h"

namespace {

// Parent folders are created first, so nested names such as "sub/deeper/e.gif" work. The single
// byte written only makes the file exist; its content is never checked.
void Touch(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// The file is read in binary mode, so "\r\n" line ends reach the comparison unchanged.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A caption as shown, without the mark of its mnemonic.
QString Shown(const QAction* action) { return action->text().remove('&'); }

// Returns the first action whose caption, with '&' removed, equals the given text, or nullptr if
// none does; the callers trigger the result without checking it.
QAction* FindAction(QWidget* menu, const QString& caption) {
    for (QAction* action : menu->actions())
        if (Shown(action) == caption) return action;
    return nullptr;
}

// Collects the captions in menu order, with separators skipped and '&' removed.
QStringList Captions(const QWidget* menu) {
    QStringList captions;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator()) captions << Shown(action);
    return captions;
}

}  // namespace

class ImageListSideTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_env = std::make_unique<MainWindowEnvironment>();
        m_form = std::make_unique<app::TForm1>();
        m_form->show();
        m_list = m_form->findChild<imagelist::ImageListView*>("ListView1");
        m_count = m_form->findChild<QLabel*>("Label2");
        m_files = m_form->findChild<QMenu*>("Files1");
        // The filter list has a pop-up menu of the same name.
        m_popup = m_form->ImageListSide().findChild<QMenu*>("PopupMenu1");
        // A missing object name fails here, in init, before any test function uses a null pointer.
        QVERIFY(m_list && m_count && m_files && m_popup);
    }
    void cleanup() {
        m_form.reset();
        m_env.reset();
    }

    void menusCarryTheCommandCaptions() {
        QCOMPARE(Captions(m_files), QStringList({"Add Images...", "Add Folder...", "Remove", "Clear", "Load Files...",
                                                 "Save Files...", "Process Files...", "Exit"}));
        QCOMPARE(Captions(m_popup), QStringList({"Add File", "Add Folder", "Remove File", "Clear All", "Load List",
                                                 "Save List", "Select All", "Select None"}));
    }

    void placeholderGivesWayToTheListOnTheFirstAdd() {
        QWidget* placeholder = m_form->findChild<QWidget*>("Image1");
        // Before anything is added, the placeholder Image1 is shown in place of the list.
        QVERIFY(placeholder->isVisible());
        QVERIFY(!m_list->isVisible());
        QCOMPARE(m_count->text(), QString("No Files in List"));

        m_env->prompter.imageFiles = {};  // cancelled: nothing changes
        FindAction(m_files, "Add Images...")->trigger();
        QVERIFY(placeholder->isVisible());

        m_env->prompter.imageFiles = {"/p/a.jpg"};
        FindAction(m_files, "Add Images...")->trigger();
        QCOMPARE(m_count->text(), QString("1 Files in List"));
        QVERIFY(m_list->isVisible());
        QVERIFY(!placeholder->isVisible());

        // The same file twice gives two entries, in the dialog's order.
        m_env->prompter.imageFiles = {"/p/b.png", "/p/a.jpg"};
        m_form->findChild<QToolButton*>("AddImageButton")->click();
        // New paths are appended after the existing entries, and a duplicate is kept as a second
        // entry.
        QCOMPARE(Entries(), QStringList({"/p/a.jpg", "/p/b.png", "/p/a.jpg"}));
        QCOMPARE(m_count->text(), QString("3 Files in List"));

        // Clearing does not bring the placeholder back.
        FindAction(m_files, "Clear")->trigger();
        QCOMPARE(m_count->text(), QString("No Files in List"));
        QVERIFY(!placeholder->isVisible());
    }

    void clearAsksFirstAndCancelKeepsTheList() {
        FindAction(m_files, "Clear")->trigger();
        QVERIFY2(m_env->prompter.messages.isEmpty(), "an empty list is cleared without asking");

        AddImages({"/p/a.jpg", "/p/b.jpg"});
        // The prompter gives this answer to the next question; Cancel must leave both entries.
        m_env->prompter.answer = QMessageBox::Cancel;
        FindAction(m_files, "Clear")->trigger();
        QCOMPARE(m_env->prompter.messages.size(), 1);
        const ScriptedPrompter::Shown& question = m_env->prompter.messages.front();
        QCOMPARE(question.title, QString("Clear the list"));
        QCOMPARE(question.text, QString("Do you want to clear the list?"));
        QCOMPARE(question.icon, QMessageBox::Warning);
        QCOMPARE(question.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(Entries().size(), 2);

        m_env->prompter.answer = QMessageBox::Ok;
        // The pop-up's Clear All asks the same question; with Ok the list empties.
        FindAction(m_popup, "Clear All")->trigger();
        QVERIFY(Entries().isEmpty());
        QCOMPARE(m_count->text(), QString("No Files in List"));
    }

    void addFolderFollowsTheSubfolderOption_data() {
        QTest::addColumn<bool>("withSubfolders");
        QTest::addColumn<QStringList>("expected");
        // Every extension a reader takes, .ppm too.
        QTest::newRow("own files only") << false << QStringList({"PICTURE.JPG", "a.jpg", "c.tiff", "f.ppm"});
        // With subfolders, files two levels down are also taken, but "photos.2009/never.png" is
        // left out in both rows, as is "notes.txt".
        QTest::newRow("with subfolders") << true
                                         << QStringList({"PICTURE.JPG", "a.jpg", "c.tiff", "f.ppm", "sub/d.png",
                                                         "sub/deeper/e.gif"});
    }
    void addFolderFollowsTheSubfolderOption() {
        QFETCH(bool, withSubfolders);
        QFETCH(QStringList, expected);
        const std::filesystem::path root = m_env->Folder() / "pictures";
        for (const char* name : {"a.jpg", "PICTURE.JPG", "c.tiff", "f.ppm", "notes.txt", "sub/d.png",
                                 "sub/deeper/e.gif", "photos.2009/never.png"})
            Touch(root / name);
        // Each data row sets the run option that Add Folder reads.
        app::ProgramRunOptions().includeSubfolders = withSubfolders;

        m_env->prompter.folder = QString::fromStdString(root.string());
        FindAction(m_files, "Add Folder...")->trigger();
        QCOMPARE(m_env->prompter.folderTitles, QStringList({"Please choose directory"}));
        QStringList relative;
        for (const QString& entry : Entries())
            relative << QDir(QString::fromStdString(root.string())).relativeFilePath(entry);
        // Paths are made relative to the pictures folder and sorted, so neither the temporary
        // folder nor the scan order affects the comparison.
        relative.sort();
        QCOMPARE(relative, expected);
        // The label's count matches the row: 4, or 6 with subfolders.
        QCOMPARE(m_count->text(), QString("%1 Files in List").arg(expected.size()));
        QVERIFY(m_list->isVisible());
    }

    // A drop is taken as the paths the program starts with: every readable file, a folder
    // scanned as Add Folder scans it, and one note that names what was refused.
    void dropTakesReadableFilesAndFoldersAndNamesTheRest() {
        const std::filesystem::path root = m_env->Folder();
        for (const char* name :
             {"x.JPG", "y.tiff", "z.ppm", "notes.txt", "folder.jpg/img10.png", "folder.jpg/img2.png"})
            Touch(root / name);
        AddImages({"/p/first.jpg"});  // drops reach the list once it has replaced the placeholder
        QMimeData data;
        QList<QUrl> urls;
        for (const char* name : {"x.JPG", "y.tiff", "folder.jpg", "notes.txt", "z.ppm", "missing.png"})
            urls << QUrl::fromLocalFile(QString::fromStdString((root / name).string()));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_list->viewport(), &enter);
        // The view must accept the drag-enter event for the offered URLs before the drop is sent.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_list->viewport(), &drop);
        // Pending events are processed, so anything the drop posted has run before the checks.
        QCoreApplication::processEvents();

        const QString base = QString::fromStdString(root.string());
        // Entries follow the drop's order, with the folder expanded in place: img2 comes before
        // img10, and "notes.txt" and "missing.png" are left out.
        QCOMPARE(Entries(),
                 QStringList({"/p/first.jpg", base + "/x.JPG", base + "/y.tiff", base + "/folder.jpg/img2.png",
                              base + "/folder.jpg/img10.png", base + "/z.ppm"}));
        QCOMPARE(m_count->text(), QString("6 Files in List"));
        QCOMPARE(m_env->prompter.messages.size(), 1);
        QCOMPARE(m_env->prompter.messages.front().title, QString("Note"));
        // Each refused path is named on its own line, followed by its reason.
        QCOMPARE(m_env->prompter.messages.front().text, "Not added to the list:\n" + base +
                                                            "/notes.txt: the format is not supported\n" + base +
                                                            "/missing.png: no such file or folder");
    }

    // The paths the program is started with: the placeholder gives way to the list, and the
    // paths that could not be added are named in one note, the first ten of them.
    void startPathsFillTheListAndNameTheRest() {
        const std::filesystem::path root = m_env->Folder();
        for (const char* name : {"a.jpg", "folder/b.png", "folder/c.txt", "scan.dcm"}) Touch(root / name);
        // A file goes by the readers' extensions, a folder by the folder scan's.
        std::vector<std::string> paths{(root / "a.jpg").string(), (root / "folder").string(),
                                       (root / "scan.dcm").string()};
        // Twelve missing paths are added so that the note is cut off after ten of them.
        for (int i = 0; i < 12; ++i) paths.push_back((root / ("missing" + std::to_string(i) + ".jpg")).string());
        m_form->ImageListSide().AddPaths(paths);

        const QString base = QString::fromStdString(root.string());
        // "folder/c.txt" is skipped by the folder scan without being named, while "scan.dcm",
        // given as a file, is added.
        QCOMPARE(Entries(), QStringList({base + "/a.jpg", base + "/folder/b.png", base + "/scan.dcm"}));
        QCOMPARE(m_count->text(), QString("3 Files in List"));
        QVERIFY(m_list->isVisible());
        QCOMPARE(m_env->prompter.messages.size(), 1);
        const ScriptedPrompter::Shown& note = m_env->prompter.messages.front();
        QCOMPARE(note.title, QString("Note"));
        const QStringList lines = note.text.split('\n');
        // 12 lines: the heading, ten named paths, and "and 2 more" for the remaining two of the
        // twelve missing files.
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines.front(), QString("Not added to the list:"));
        QCOMPARE(lines[1], base + "/missing0.jpg: no such file or folder");
        QCOMPARE(lines.back(), QString("and 2 more"));

        m_env->prompter.messages.clear();
        // An empty path list adds nothing and shows no note.
        m_form->ImageListSide().AddPaths({});
        QVERIFY(m_env->prompter.messages.isEmpty());
        QCOMPARE(Entries().size(), 3);
    }

    void removeDeletesTheSelectedEntriesOnly() {
        AddImages({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"});
        QTest::keyClick(m_list, Qt::Key_Delete);
        QCOMPARE(Entries().size(), 4);  // nothing selected: nothing happens

        // Rows 0 and 2 are removed in one step, leaving b and d.
        Select({0, 2});
        QTest::keyClick(m_list, Qt::Key_Delete);
        QCOMPARE(Entries(), QStringList({"/p/b.jpg", "/p/d.jpg"}));
        QCOMPARE(m_count->text(), QString("2 Files in List"));

        Select({1});
        m_form->findChild<QToolButton*>("RemoveButton")->click();
        QCOMPARE(Entries(), QStringList({"/p/b.jpg"}));
        QCOMPARE(m_count->text(), QString("1 Files in List"));
    }

    // With B and D selected in A to E, each move shifts both and keeps their order: up gives
    // BADCE, down ACBED, top BDACE, bottom ACEBD.
    void moveButtonsKeepTheOrderOfTheSelectedEntries_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("expected");
        QTest::newRow("up") << "ImageMoveUp"
                            << "BADCE";
        QTest::newRow("down") << "ImageMoveDown"
                              << "ACBED";
        QTest::newRow("top") << "ImageMoveTop"
                             << "BDACE";
        QTest::newRow("bottom") << "ImageMoveBottom"
                                << "ACEBD";
    }
    void moveButtonsKeepTheOrderOfTheSelectedEntries() {
        QFETCH(QString, button);
        QFETCH(QString, expected);
        AddImages({"A", "B", "C", "D", "E"});
        Select({1, 3});
        m_form->findChild<QToolButton*>(button)->click();
        QCOMPARE(Entries().join(""), expected);
        QStringList selected;
        for (QListWidgetItem* item : m_list->selectedItems()) selected << item->text();
        selected.sort();
        // The selection follows B and D to their new rows.
        QCOMPARE(selected, QStringList({"B", "D"}));
    }

    void savedListLoadsBackAndReplacesTheEntries() {
        // The paths include a space, a duplicate and a non-ASCII name built from UTF-8 bytes.
        const QStringList paths = {"/p/a b.jpg", QString::fromUtf8("/p/\xc3\xa9t\xc3\xa9.png"), "/p/a b.jpg"};
        AddImages(paths);
        const std::filesystem::path file = m_env->Folder() / "list.mvsl";
        m_env->prompter.saveFile = QString::fromStdString(file.string());
        FindAction(m_files, "Save Files...")->trigger();
        // The file holds one path per line, each ended by "\r\n", with the duplicate kept and the
        // non-ASCII name stored as the same UTF-8 bytes it was built from.
        QCOMPARE(ReadBytes(file), std::string("/p/a b.jpg\r\n/p/\xc3\xa9t\xc3\xa9.png\r\n/p/a b.jpg\r\n"));
        QCOMPARE(m_env->prompter.requests.back().filter, QString("Marvisto (*.mvsl)"));
        QCOMPARE(m_env->prompter.requests.back().defaultSuffix, QString("mvsl"));

        // An extra entry is added first, so the test can show that loading replaces the list
        // rather than appending to it.
        AddImages({"/p/other.jpg"});
        m_env->prompter.openFile = m_env->prompter.saveFile;
        FindAction(m_popup, "Load List")->trigger();
        QCOMPARE(Entries(), paths);
        QCOMPARE(m_count->text(), QString("3 Files in List"));
        QCOMPARE(m_env->prompter.requests.back().filter, QString("Marvisto (*.mvsl)"));
    }

    void listFileThatCannotBeReadLeavesAnEmptyList() {
        AddImages({"/p/a.jpg"});
        m_env->prompter.openFile = QString::fromStdString((m_env->Folder() / "missing.mvsl").string());
        FindAction(m_files, "Load Files...")->trigger();
        QCOMPARE(m_env->prompter.messages.size(), 1);
        // An unreadable list file gives one message, and the list is emptied all the same.
        QVERIFY(m_env->prompter.messages.front().text.startsWith("Cannot open file "));
        QVERIFY(Entries().isEmpty());
        QCOMPARE(m_count->text(), QString("No Files in List"));
    }

    void popupOpensOnlyWithACurrentEntry() {
        AddImages({"/p/a.jpg", "/p/b.jpg"});
        // The bottom-left corner of the viewport is below both entries, so a right press there
        // opens nothing.
        const QPoint below = m_list->viewport()->rect().bottomLeft() + QPoint(5, -5);
        QTest::mousePress(m_list->viewport(), Qt::RightButton, {}, below);
        QVERIFY(!m_popup->isVisible());
        QTest::mouseRelease(m_list->viewport(), Qt::RightButton, {}, below);

        // A right press on item 1 is enough to open the pop-up; no release or separate
        // context-menu event is sent.
        QTest::mousePress(m_list->viewport(), Qt::RightButton, {}, m_list->visualItemRect(m_list->item(1)).center());
        QVERIFY(m_popup->isVisible());
        m_popup->hide();

        FindAction(m_popup, "Select All")->trigger();
        // Select All selects both entries, and Select None then clears them.
        QCOMPARE(m_list->selectedItems().size(), 2);
        FindAction(m_popup, "Select None")->trigger();
        QCOMPARE(m_list->selectedItems().size(), 0);
    }

private:
    void AddImages(const QStringList& paths) {
        // The prompter answers the Add Images command with these paths, so entries are added the
        // same way a user adds them.
        m_env->prompter.imageFiles = paths;
        FindAction(m_files, "Add Images...")->trigger();
    }
    void Select(std::initializer_list<int> rows) {
        // The selection is cleared first, so exactly the given rows end up selected.
        m_list->clearSelection();
        for (int row : rows) m_list->item(row)->setSelected(true);
    }
    QStringList Entries() const {
        QStringList texts;
        for (int i = 0; i < m_list->count(); ++i) texts << m_list->item(i)->text();
        return texts;
    }

    std::unique_ptr<MainWindowEnvironment> m_env;
    std::unique_ptr<app::TForm1> m_form;
    imagelist::ImageListView* m_list = nullptr;
    QLabel* m_count = nullptr;
    QMenu* m_files = nullptr;
    QMenu* m_popup = nullptr;
};

QTEST_MAIN(ImageListSideTest)
#include "image_list_side_test.moc"
