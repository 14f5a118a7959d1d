/*
 * Drives the batch output window end to end through its widgets, found by object name, and checks
 * the plan, the run, its questions, its log and the files left on disk. Each test gets a fresh
 * MainWindowEnvironment from init. The global run and photo options are reset, and both the
 * config's ImageDir and the project's output folder point at a private out folder beside a sources
 * folder. Jobs reach the form through a SetJobSource callback that fills in the sources and, in
 * one test, the filter chain. Questions and the closing message go to the environment's scripted
 * prompter, which uses its queued answers in the order the boxes appear.
 */
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "../output/exif_fixtures.h"
#include "app/photo_options.h"
#include "app/run_options.h"
#include "app/ui/main_window.h"
#include "app/ui/program_windows.h"
#include "base/ini_file.h"
#include "modal_answer.h"
#include "output/batch_engine.h"
#include "output/codecs/codec_registry.h"
#include "output/ui/output_form.h"
#include "output/ui/plan_form.h"
#include "preview/ui/image_view_widget.h"
#include "recording_shell.h"
#include "scripted_prompter.h"

namespace {

// Writes the whole buffer in one call through a temporary stream that is closed at the end of the
// statement; an existing file is truncated.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads the file as raw bytes into a string, so binary contents compare exactly; a file that
// cannot be opened yields an empty string.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A small PNG of one colour.
void WritePng(const std::filesystem::path& path, std::uint8_t shade) {
    imageops::TImageBuffer image(12, 9, imageops::TPixelFormat::pf24RGB);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) image.RgbLine(y)[x] = {shade, std::uint8_t(x * 20), std::uint8_t(y)};
    // The codec is looked up from the path, so the bytes follow the file's extension; the 12 x 9
    // size is what the Check test's plan row reports.
    WriteBytes(path, output::codecs::FindFormat(path)->writer(image, output::TIOParams(), {}));
}

// Flattens each log row to its first three columns joined with '|', for example
// "a.jpg|a.png|Save"; the Detail column is left out.
QStringList Rows(QTreeWidget* log) {
    QStringList rows;
    for (int i = 0; i < log->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = log->topLevelItem(i);
        rows << item->text(0) + "|" + item->text(1) + "|" + item->text(2);
    }
    return rows;
}

// Makes the given top-level row current, which is how the tests pick an output format in ListView1
// or a log entry in ListView2.
void SelectRow(QTreeWidget* list, int row) { list->setCurrentItem(list->topLevelItem(row)); }

}  // namespace

class OutputRunTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test: a fresh environment and reset global options keep one test's
    // settings, such as the Skip policy set by the Check test, out of the next.
    void init() {
        m_env = std::make_unique<MainWindowEnvironment>();
        app::ProgramRunOptions() = {};
        app::ProgramPhotoOptions() = {};
        m_sources = m_env->Folder() / "sources";
        m_out = m_env->Folder() / "out";
        std::filesystem::create_directories(m_sources);
        std::filesystem::create_directories(m_out);
        // Both the stored ImageDir and the project's output folder point at m_out, so written
        // files land where the tests look for them.
        base::IniFile(m_env->ConfigFolder() + "Config.ini").WriteString("Config", "ImageDir", m_out.string());
        base::ProjectDir().SetOutputFolder(m_out.string());
    }
    // Releases the environment built by init, so the next test starts with a new prompter and
    // folders.
    void cleanup() { m_env.reset(); }

    // "Check" shows what a run would do with each file, and writes nothing.
    void checkShowsThePlanOfARun() {
        std::vector<std::string> sources;
        for (const char* name : {"a.png", "b.png"}) {
            WritePng(m_sources / name, 90);
            sources.push_back((m_sources / name).string());
        }
        // Text under a .png name cannot be read as a picture, which gives the one failing row.
        std::ofstream(m_sources / "d.png") << "not a picture";
        sources.push_back((m_sources / "d.png").string());
        // A b.jpg already in the output folder plus the Skip policy makes b's plan say it will be
        // skipped, with no question.
        std::ofstream(m_out / "b.jpg") << "old b";
        app::ProgramRunOptions().existingFilePolicy = app::ExistingFilePolicy::Skip;

        output::TOutputForm form;
        form.SetJobSource([&](output::BatchJob& job) { job.sources = sources; });
        form.show();
        SelectRow(form.findChild<QTreeWidget*>("ListView1"), 1);  // JPG
        QStringList rows;
        QString total;
        // Check opens the plan window modally; this callback reads every cell of its table and the
        // total line, then accepts it so the click can return.
        ModalAnswer<output::TPlanForm> read([&](output::TPlanForm& plan) {
            const auto* table = plan.findChild<QTableWidget*>("PlanTable");
            for (int row = 0; row < table->rowCount(); ++row) {
                QStringList cells;
                for (int column = 0; column < table->columnCount(); ++column) cells << table->item(row, column)->text();
                rows << cells.join('|');
            }
            total = plan.findChild<QLabel*>("PlanTotal")->text();
            plan.accept();
        });
        form.findChild<QPushButton*>("CheckButton")->click();
        QVERIFY(read.answered);
        // One row per source, in source order, with five columns; the last cell is empty for these
        // files.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], QString("a.jpg|a.png|12 x 9|Save|"));
        QCOMPARE(rows[1], QString("b.jpg|b.png|-|File Exists, Skip|"));
        QVERIFY2(rows[2].startsWith("d.jpg|d.png|-|Error: "), qPrintable(rows[2]));
        // The total counts each source once: a.png saves, b.png skips and d.png fails, and the
        // Skip policy leaves nothing to overwrite or ask about.
        QCOMPARE(total, QString("3 files: 1 to save, 0 to overwrite, 0 to ask about, 1 to skip, 1 failing"));
        // Check only plans: a.jpg is not created and the old b.jpg keeps its bytes.
        QVERIFY(!std::filesystem::exists(m_out / "a.jpg"));
        QCOMPARE(ReadBytes(m_out / "b.jpg"), std::string("old b"));
    }

    // Runs four sources to JPG with the default existing-file policy, so each of the two files
    // already in the output folder raises an Overwrite question.
    void runAsksForExistingFilesAndLogsEveryFile() {
        std::vector<std::string> sources;
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            WritePng(m_sources / name, 90);
            sources.push_back((m_sources / name).string());
        }
        std::ofstream(m_sources / "d.png") << "not a picture";
        sources.push_back((m_sources / "d.png").string());
        std::ofstream(m_out / "b.jpg") << "old b";
        std::ofstream(m_out / "c.jpg") << "old c";

        output::TOutputForm form;
        form.SetJobSource([&](output::BatchJob& job) { job.sources = sources; });
        form.show();
        auto* list = form.findChild<QTreeWidget*>("ListView1");
        auto* start = form.findChild<QPushButton*>("Button1");
        auto* close = form.findChild<QPushButton*>("Button2");
        SelectRow(list, 1);  // JPG
        QStringList captionsWhileAsked;
        // Records the start button's caption and whether Close is enabled each time a box is
        // shown, giving "Cancel-" during the run and "Process Now !+" once it has ended.
        m_env->prompter.onMessage = [&] { captionsWhileAsked << start->text() + (close->isEnabled() ? "+" : "-"); };
        // The last answer takes up the end box's offer to show what failed.
        m_env->prompter.answers = {QMessageBox::No, QMessageBox::Yes, QMessageBox::Yes};
        // The answers are used in order: No keeps the old b.jpg and Yes rewrites c.jpg.
        start->click();

        const QString folder = QString::fromStdString(m_out.string()) + "/";
        QCOMPARE(m_env->prompter.messages.size(), 3);
        for (int i = 0; i < 2; ++i) {
            const ScriptedPrompter::Shown& asked = m_env->prompter.messages[i];
            QCOMPARE(asked.title, QString("Overwrite"));
            QCOMPARE(asked.icon, QMessageBox::Warning);
            QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll |
                                        QMessageBox::Cancel);
        }
        QCOMPARE(m_env->prompter.messages[0].text, folder + "b.jpg already exits.\nDo you want to overwrite it?");
        QCOMPARE(m_env->prompter.messages[1].text, folder + "c.jpg already exits.\nDo you want to overwrite it?");
        const ScriptedPrompter::Shown& done = m_env->prompter.messages[2];
        // The totals add up to the four sources: a and c written, b skipped, d failed; a failure
        // makes the end box a Warning with Yes and No.
        QCOMPARE(done.title + ":" + done.text,
                 QString("OK:Done: 2 written, 1 skipped, 1 failed.\n\nShow the files that failed in the log?"));
        QCOMPARE(done.icon, QMessageBox::Warning);
        QCOMPARE(done.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(captionsWhileAsked, QStringList({"Cancel-", "Cancel-", "Process Now !+"}));

        auto* log = form.findChild<QTreeWidget*>("ListView2");
        QCOMPARE(form.findChild<QTabWidget*>("PageControl1")->currentIndex(), 1);
        const QStringList rows = Rows(log);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.mid(0, 3), QStringList({"a.jpg|a.png|Save", "b.jpg|b.png|Skip", "c.jpg|c.png|Overwrite"}));
        // The error row carries the reader's message, checked only for being longer than the fixed
        // prefix.
        QVERIFY2(rows[3].startsWith("d.jpg|d.png|Error: ") && rows[3].size() > 20, qPrintable(rows[3]));
        QCOMPARE(ReadBytes(m_out / "b.jpg"), std::string("old b"));
        // Only the leading bytes are compared: they show that c.jpg, like a.jpg, now holds the
        // run's JPEG output while b.jpg kept its old text.
        QCOMPARE(ReadBytes(m_out / "c.jpg").substr(0, 2), std::string("\xFF\xD8"));
        QCOMPARE(ReadBytes(m_out / "a.jpg").substr(0, 2), std::string("\xFF\xD8"));
        QVERIFY(!std::filesystem::exists(m_out / "d.jpg"));
        QVERIFY(form.findChild<QProgressBar*>("ProgressBar1")->value() > 0);
        QCOMPARE(log->currentItem(), log->topLevelItem(3));  // the offer taken: the failed file
        const auto* files = form.findChild<QProgressBar*>("FileProgress");
        // The file progress bar ends on the last source: its format text reads "File 4 of 4", and
        // its value and maximum are both 4.
        QCOMPARE(files->format() + QString(" %1/%2").arg(files->value()).arg(files->maximum()),
                 QString("File 4 of 4 4/4"));
        QCOMPARE(start->text(), QString("Process Now !"));
        const base::IniFile ini(m_env->ConfigFolder() + "Config.ini");
        // The chosen format row is stored as its index, so row 1 gives Format "1"; ImageDir comes
        // back with a trailing slash.
        QCOMPARE(ini.ReadString("Config", "Format", ""), std::string("1"));
        QCOMPARE(ini.ReadString("Config", "ImageDir", ""), folder.toStdString());

        // The log's commands: open and show go to the desktop, deleting takes only what the
        // run wrote.
        RecordingShell shell;
        // The recording shell stands in for the desktop, so open and show are captured as strings
        // and nothing is launched.
        form.SetDesktopShell(&shell);
        SelectRow(log, 0);
        form.findChild<QToolButton*>("SpeedButton2")->click();
        form.findChild<QToolButton*>("SpeedButton3")->click();
        QCOMPARE(shell.calls, QStringList({"open " + folder + "a.jpg", "show " + folder + "a.jpg"}));
        SelectRow(log, 1);  // "Skip": b.jpg was there before the run
        // Deleting the Skip row must leave b.jpg on disk, because the run did not write it.
        form.findChild<QToolButton*>("SpeedButton4")->click();
        QVERIFY(std::filesystem::exists(m_out / "b.jpg"));
        SelectRow(log, 0);
        form.findChild<QToolButton*>("SpeedButton4")->click();
        QVERIFY(!std::filesystem::exists(m_out / "a.jpg"));
        // After the two deletes two rows remain, and only a.jpg has left the disk.
        QCOMPARE(Rows(log).size(), 2);

        m_env->prompter.messages.clear();
        // Delete All asks first; Cancel keeps both the rows and c.jpg.
        m_env->prompter.answer = QMessageBox::Cancel;
        form.findChild<QToolButton*>("SpeedButton5")->click();
        QCOMPARE(m_env->prompter.messages.size(), 1);
        QCOMPARE(m_env->prompter.messages[0].title, QString("Delete All Files"));
        QCOMPARE(m_env->prompter.messages[0].text, QString("Do you want to delete all files?"));
        QCOMPARE(m_env->prompter.messages[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(Rows(log).size(), 2);
        QVERIFY(std::filesystem::exists(m_out / "c.jpg"));
        m_env->prompter.answer = QMessageBox::Ok;
        // With Ok every row goes and c.jpg, which the run overwrote, is removed, while b.jpg,
        // which the run never wrote, stays.
        form.findChild<QToolButton*>("SpeedButton5")->click();
        QCOMPARE(Rows(log).size(), 0);
        QVERIFY(!std::filesystem::exists(m_out / "c.jpg"));
        QVERIFY(std::filesystem::exists(m_out / "b.jpg"));
        m_env->prompter.messages.clear();
        form.findChild<QToolButton*>("SpeedButton5")->click();  // empty log: no question
        QVERIFY(m_env->prompter.messages.isEmpty());
    }

    // The log's fourth column says what the run did to each picture besides the chain.
    void logShowsWhatWasDoneToEachPicture() {
        imageops::TImageBuffer stored(6, 4, imageops::TPixelFormat::pf24RGB);
        // A 6 x 4 JPEG whose EXIF block carries orientation 6, which the run turns upright and
        // reports in the Detail column; the PNG needs nothing, so its detail is empty.
        WriteBytes(m_sources / "turned.jpg", exif_fixtures::JpegWith(stored, exif_fixtures::ExifBlock(6)));
        WritePng(m_sources / "plain.png", 90);
        output::TOutputForm form;
        form.SetJobSource([&](output::BatchJob& job) {
            job.sources = {(m_sources / "turned.jpg").string(), (m_sources / "plain.png").string()};
        });
        form.show();
        // No format row is selected, so the run keeps the form's starting format, and both rows
        // report Save.
        form.findChild<QPushButton*>("Button1")->click();

        auto* log = form.findChild<QTreeWidget*>("ListView2");
        QCOMPARE(log->headerItem()->text(3), QString("Detail"));
        QStringList details;
        for (int i = 0; i < log->topLevelItemCount(); ++i)
            details << log->topLevelItem(i)->text(2) + "|" + log->topLevelItem(i)->text(3);
        QCOMPARE(details, QStringList({"Save|turned upright (orientation 6)", "Save|"}));
    }

    // Five sources; Cancel is clicked at the run's first event pump, so only p0 is written and the
    // end message counts the other four as not processed.
    void cancelStopsAfterTheCurrentFile() {
        std::vector<std::string> sources;
        for (int i = 0; i < 5; ++i) {
            const std::filesystem::path path = m_sources / ("p" + std::to_string(i) + ".png");
            WritePng(path, std::uint8_t(i * 40));
            sources.push_back(path.string());
        }
        output::TOutputForm form;
        form.SetJobSource([&](output::BatchJob& job) { job.sources = sources; });
        form.show();
        auto* start = form.findChild<QPushButton*>("Button1");
        QString stopping;
        // The button's disc: green while it starts a run, red while it stops one.
        const auto stopIcon = [start] {
            // Samples one pixel of the icon's disc at 36 x 36; whichever of red or green is
            // stronger tells the stop disc from the start disc.
            const QColor disc = start->icon().pixmap(36, 36).toImage().pixelColor(6, 18);
            return disc.red() > disc.green();
        };
        QVERIFY(!stopIcon());
        // The first event pump of the run comes right after the first row is added.
        QTimer::singleShot(0, &form, [&] {
            QCOMPARE(start->text(), QString("Cancel"));
            QVERIFY(stopIcon());
            // A click during a run asks it to stop: the button shows the start caption at once but
            // stays disabled ("-") until the current file is done.
            start->click();
            stopping = start->text() + (start->isEnabled() ? "+" : "-");
            form.reject();  // the window stays while its run goes on
        });
        start->click();
        QCOMPARE(stopping, QString("Process Now !-"));
        // The form was rejected during the run but is still shown, because its run was in
        // progress.
        QVERIFY(form.isVisible());
        QCOMPARE(Rows(form.findChild<QTreeWidget*>("ListView2")), QStringList({"p0.png|p0.png|Save"}));
        QVERIFY(std::filesystem::exists(m_out / "p0.png"));
        QVERIFY(!std::filesystem::exists(m_out / "p1.png"));
        // The one message is the end summary, an Information box since nothing failed: 1 written
        // and 5 - 1 = 4 not processed.
        QCOMPARE(m_env->prompter.messages.size(), 1);
        QCOMPARE(m_env->prompter.messages[0].text,
                 QString("Done: 1 written, 0 skipped, 0 failed.\nThe run was cancelled; 4 of the files were not "
                         "processed."));
        QCOMPARE(m_env->prompter.messages[0].icon, QMessageBox::Information);
        QCOMPARE(start->text(), QString("Process Now !"));
        QVERIFY(!stopIcon());
        QVERIFY(start->isEnabled());
        // After the stop, the caption, the icon, the enabled state and Running all return to idle.
        QVERIFY(!form.Running());
    }

    // "to All" answers the later questions of the run too; Cancel keeps the file it was asked
    // about and stops the run after it.
    void overwriteQuestionAnswersForTheRestOrStops_data() {
        QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("statuses");
        using B = QMessageBox::StandardButton;
        // Each row gives the queued answers, the number of Overwrite questions and the status of
        // each log row. Yes then YesToAll asks only about a and b and overwrites all four; NoToAll
        // asks once and skips all four; Yes then Cancel overwrites a, skips b and stops, so only
        // two rows are logged.
        QTest::newRow("yes to all") << QList<B>{B::Yes, B::YesToAll} << 2 << "Overwrite Overwrite Overwrite Overwrite";
        QTest::newRow("no to all") << QList<B>{B::NoToAll} << 1 << "Skip Skip Skip Skip";
        QTest::newRow("cancel") << QList<B>{B::Yes, B::Cancel} << 2 << "Overwrite Skip";
    }
    void overwriteQuestionAnswersForTheRestOrStops() {
        QFETCH(QList<QMessageBox::StandardButton>, answers);
        QFETCH(int, questions);
        QFETCH(QString, statuses);
        std::vector<std::string> sources;
        for (const char* name : {"a", "b", "c", "d"}) {
            WritePng(m_sources / (std::string(name) + ".png"), 30);
            sources.push_back((m_sources / (std::string(name) + ".png")).string());
            std::ofstream(m_out / (std::string(name) + ".png")) << "old";
        }
        output::TOutputForm form;
        form.SetJobSource([&](output::BatchJob& job) { job.sources = sources; });
        form.show();
        m_env->prompter.answers = answers;
        form.findChild<QPushButton*>("Button1")->click();

        // One box per question plus the end summary, for example 2 + 1 = 3 for the "cancel" row.
        QCOMPARE(m_env->prompter.messages.size(), questions + 1);
        QStringList shown;
        for (const QString& row : Rows(form.findChild<QTreeWidget*>("ListView2"))) shown << row.section('|', 2);
        QCOMPARE(shown.join(' '), statuses);
        // Files are asked about in order a to d, so the first `written` files are overwritten and
        // the rest keep "old"; for "cancel", written is 1, so only a.png changes.
        const int written = static_cast<int>(statuses.count("Overwrite"));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(ReadBytes(m_out / (std::string(1, char('a' + i)) + ".png")) == "old", i >= written);
        QVERIFY(m_env->prompter.messages.back().text.startsWith("Done: "));
        QCOMPARE(form.findChild<QPushButton*>("Button1")->text(), QString("Process Now !"));
    }

    // Cancel during a file that would take many seconds stops it within about a second: the
    // window's events keep running while the file is worked on.
    void cancelStopsALongFileWithinAboutASecond() {
        // A 3000 x 2000 BMP under a four-filter chain with heavy blur and sharpen settings;
        // listing it twice gives a second file that the cancel must keep from starting.
        imageops::TImageBuffer image(3000, 2000, imageops::TPixelFormat::pf24RGB);
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                image.RgbLine(y)[x] = {std::uint8_t(x * 7 + y), std::uint8_t(x ^ y), std::uint8_t(y * 3)};
        const std::filesystem::path big = m_sources / "big.bmp";
        WriteBytes(big, output::codecs::FindFormat(big)->writer(image, output::TIOParams(), {}));
        output::TOutputForm form;
        form.SetJobSource([&](output::BatchJob& job) {
            job.sources = {big.string(), big.string()};
            for (const char* caption : {"EdgeDetect", "Blur*", "Sharpen*", "Equalize*"})
                job.chain.list.Append(caption, true);
            job.chain.params.blur = 100;
            job.chain.params.Sharpen1 = 50;
            job.chain.params.Sharpen2 = 3;
        });
        form.show();
        auto* start = form.findChild<QPushButton*>("Button1");
        QElapsedTimer run;
        qint64 cancelledAt = -1;
        // One second into the run the button is clicked to cancel, and the elapsed time of that
        // click is kept.
        QTimer::singleShot(1000, &form, [&] {
            start->click();
            cancelledAt = run.elapsed();
        });
        run.start();
        start->click();
        // The time from the cancel click until the run's own click returns, which is how long the
        // stop took.
        const qint64 stoppedAfter = run.elapsed() - cancelledAt;
        qInfo() << "Cancel clicked" << cancelledAt << "ms into the run, which stopped" << stoppedAfter << "ms later";
        // Generous bounds for a loaded machine: a window blocked by the work would click only
        // after the first file, which the rows below would then show as written.
        QVERIFY2(cancelledAt >= 0 && cancelledAt < 5000, qPrintable(QString::number(cancelledAt)));
        QVERIFY2(stoppedAfter < 5000, qPrintable(QString::number(stoppedAfter)));
        // The interrupted first file is logged as an error and the second never starts, so the
        // output folder stays empty.
        QCOMPARE(Rows(form.findChild<QTreeWidget*>("ListView2")),
                 QStringList({"big.bmp|big.bmp|Error: Stopped before the file was written"}));
        QVERIFY(std::filesystem::is_empty(m_out));
        QCOMPARE(start->text(), QString("Process Now !"));
    }

    // Opens the output window from the main window's toolbar on one added image, then runs that
    // image to PNG.
    void processFilesOpensTheWindowOnTheBeforeImageAndRunsTheList() {
        // The real Default preset, so the main window starts fully.
        std::filesystem::remove_all(m_env->ConfigFolder() + "Filters");
        // Replaces the environment's Filters folder with the one under the directory named by
        // PHOTERRA_DATA_DIR.
        std::filesystem::copy(std::filesystem::path(qgetenv("PHOTERRA_DATA_DIR").toStdString()) / "Filters",
                              m_env->ConfigFolder() + "Filters", std::filesystem::copy_options::recursive);
        WritePng(m_sources / "one.png", 200);
        // Creates the program windows that app::Windows() hands out, for the length of this test
        // only.
        app::WindowSet windows;
        app::TForm1& main = *app::Windows().Form1;
        main.show();
        // The prompter supplies this file when AddImages1 asks for images, so exactly one entry is
        // added.
        m_env->prompter.imageFiles = {QString::fromStdString((m_sources / "one.png").string())};
        main.findChild<QAction*>("AddImages1")->trigger();
        QCOMPARE(main.ImageEntries().size(), std::size_t(1));
        // A copy of the main window's before image, to compare with what the output window shows.
        const imageops::TImageBuffer before = main.findChild<preview::ImageViewWidget*>("ImageView1")->Image();
        QVERIFY(!before.Empty());

        bool sameImage = false;
        QStringList rows;
        // Runs while the output window is open modally: it compares the window's preview with the
        // before image, runs to PNG, records the log and closes with Button2.
        ModalAnswer<output::TOutputForm> answer([&](output::TOutputForm& form) {
            const imageops::TImageBuffer& shown = form.findChild<preview::ImageViewWidget*>("ImageView1")->Image();
            sameImage = shown.Width() == before.Width() && shown.Height() == before.Height() &&
                        shown.PixelFormat() == before.PixelFormat();
            // Width, height and pixel format must match first, so each scan line can be compared
            // over RowLength against the same row of the before image.
            for (int y = 0; sameImage && y < shown.Height(); ++y)
                sameImage = std::equal(shown.ScanLine(y), shown.ScanLine(y) + shown.RowLength(), before.ScanLine(y));
            SelectRow(form.findChild<QTreeWidget*>("ListView1"), 3);  // PNG
            form.findChild<QPushButton*>("Button1")->click();
            rows = Rows(form.findChild<QTreeWidget*>("ListView2"));
            form.findChild<QPushButton*>("Button2")->click();
        });
        main.findChild<QToolButton*>("SpeedButton14")->click();
        QVERIFY(answer.answered);
        QVERIFY(sameImage);
        QCOMPARE(rows, QStringList({"one.png|one.png|Save"}));
        QVERIFY(std::filesystem::exists(m_out / "one.png"));
        // Row 3 was selected, so the stored Format is "3"; a Format.dat file is written to the
        // config folder as well.
        QCOMPARE(base::IniFile(m_env->ConfigFolder() + "Config.ini").ReadString("Config", "Format", ""),
                 std::string("3"));
        QVERIFY(std::filesystem::exists(m_env->ConfigFolder() + "Format.dat"));
        // Button2 hid the output window, which app::Windows() still holds.
        QVERIFY(!app::Windows().OutputForm->isVisible());
        main.close();
    }

private:
    // Rebuilt by init for each test; supplies the config folder and the scripted prompter.
    std::unique_ptr<MainWindowEnvironment> m_env;
    // Source pictures the tests create; output goes to m_out, where the config and the project
    // both point.
    std::filesystem::path m_sources;
    std::filesystem::path m_out;
};

QTEST_MAIN(OutputRunTest)
#include "output_run_test.moc"
