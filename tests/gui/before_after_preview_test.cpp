/*
 * Drives the main window through mouse and key events to check the before and after previews. init
 * builds a fresh window whose chain applier counts its runs, can be made to throw, and reallocates
 * the after image with width and height swapped, so a differing width shows the chain worked on a
 * copy. Each slot writes small PNG files into the environment's folder and feeds them to the list
 * through the scripted prompter and the AddImageButton. It then clicks rows at their visual centre
 * and reads back the views' images and notices, the filter count label and the messages the
 * prompter collected.
 */
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/ui/main_window.h"
#include "imagelist/ui/image_list_view.h"
#include "imageops/image_view.h"
#include "preview/ui/image_view_widget.h"
#include "scripted_prompter.h"

namespace {

// The colour of pixel (0, 0) as r, g, b.
QColor FirstPixel(const imageops::TImageBuffer& image) {
    // Reads the first RGB triple of row 0, so it needs an image with at least one row and one
    // pixel.
    const imageops::TRGB p = image.RgbLine(0)[0];
    return QColor(p.r, p.g, p.b);
}

}  // namespace

class BeforeAfterPreviewTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // The environment is made before the form, and cleanup destroys them in reverse order, so
        // the form never outlives it.
        m_env = std::make_unique<MainWindowEnvironment>();
        m_form = std::make_unique<app::TForm1>();
        // This applier runs in place of the real filter chain for every slot; it counts a run
        // before the throw check, so a failing run is still counted.
        m_form->SetChainApplier([this](imageops::TImageView& after) {
            ++m_chainRuns;
            if (m_chainFails) throw std::runtime_error("chain failed");
            // Stands for the filter chain: swaps width and height (zeroing the pixels), so the
            // after view shows that it ran on its own copy.
            imageops::TImageBuffer& image = after.Bitmap();
            // Example: a 6 x 3 picture becomes 3 x 6, which is why the after view reports width 3
            // while the before view keeps 6.
            image.Allocate(image.Height(), image.Width(), imageops::TPixelFormat::pf24RGB);
        });
        m_form->show();
        m_list = m_form->findChild<imagelist::ImageListView*>("ListView1");
        m_before = m_form->findChild<preview::ImageViewWidget*>("ImageView1");
        m_after = m_form->findChild<preview::ImageViewWidget*>("ImageView2");
        // findChild returns null for a missing or differently typed child, and every slot
        // dereferences these three pointers.
        QVERIFY(m_list && m_before && m_after);
        // Reset after show, so any run made while the window is built and shown does not count
        // toward the totals the slots expect.
        m_chainRuns = 0;
        m_chainFails = false;
    }
    void cleanup() {
        m_form.reset();
        m_env.reset();
    }

    void viewsStartWithTheStartupPicture() {
        // The after view has the same 167 x 180 size as the before view, so the test applier,
        // which would swap the sides, has not run on it.
        for (preview::ImageViewWidget* view : {m_before, m_after}) {
            QCOMPARE(view->size(), QSize(186, 134));
            QCOMPARE(view->Image().Width(), 167);
            QCOMPARE(view->Image().Height(), 180);
            QCOMPARE(view->Image().PixelFormat(), imageops::TPixelFormat::pf24RGB);
            QVERIFY(view->AutoFit());
        }
        QCOMPARE(m_form->findChild<QLabel*>("Label3")->text(), QString("0 Filter Selected"));
        QCOMPARE(m_form->findChild<QLabel*>("Label1")->text(), QString("Before"));
        QCOMPARE(m_form->findChild<QLabel*>("Label4")->text(), QString("After"));
        const auto* progress = m_form->findChild<QProgressBar*>("ProgressBar1");
        QCOMPARE(progress->size(), QSize(188, 5));
        // The bar stands at 100 before any file is processed.
        QCOMPARE(progress->value(), 100);
    }

    void clickLoadsTheEntryOnceAndRefreshesTheAfterView() {
        const QString red = WriteImage("red.png", Qt::red, QSize(6, 3));
        const QString blue = WriteImage("blue.png", Qt::blue, QSize(2, 5));
        // Both files go in with one AddImages call, so row 0 is red and row 1 is blue.
        AddImages({red, blue});

        ClickRow(0);
        QCOMPARE(FirstPixel(m_before->Image()), QColor(Qt::red));
        QCOMPARE(m_after->Image().Width(), 3);   // the processed copy
        QCOMPARE(m_before->Image().Width(), 6);  // the before view untouched
        QCOMPARE(m_chainRuns, 1);
        // Running the chain leaves the selected-filter count label unchanged.
        QCOMPARE(m_form->findChild<QLabel*>("Label3")->text(), QString("0 Filter Selected"));

        // A second click on the same entry does not load it again, even when the file changed.
        WriteImage("red.png", Qt::green, QSize(6, 3));
        // The 6 x 3 size is kept, so only the colour would reveal a reload: the before view stays
        // red and the run count stays at 1.
        ClickRow(0);
        QCOMPARE(FirstPixel(m_before->Image()), QColor(Qt::red));
        QCOMPARE(m_chainRuns, 1);

        // A different row does load, and it runs the chain a second time.
        ClickRow(1);
        QCOMPARE(FirstPixel(m_before->Image()), QColor(Qt::blue));
        QCOMPARE(m_chainRuns, 2);
    }

    // Guards against showing a stale picture: after a change of the list the entry that now
    // sits at the index clicked last is another file, and a click must load it.
    void clickAfterAListChangeLoadsTheEntryNowAtThatIndex() {
        AddImages({WriteImage("red.png", Qt::red, QSize(4, 4)), WriteImage("blue.png", Qt::blue, QSize(4, 4))});
        ClickRow(0);
        // Delete removes the current entry, red in row 0, so blue moves up into row 0.
        QTest::keyClick(m_list, Qt::Key_Delete);
        ClickRow(0);
        QCOMPARE(FirstPixel(m_before->Image()), QColor(Qt::blue));
    }

    void unreadableEntriesAreReportedOrShownEmpty() {
        // The missing path is never created, so opening it fails; the garbage file exists but
        // holds plain text under a .jpg name.
        const std::string missing = (m_env->Folder() / "missing.png").string();
        const std::filesystem::path garbage = m_env->Folder() / "garbage.jpg";
        std::ofstream(garbage) << "not a picture";
        AddImages({QString::fromStdString(missing), QString::fromStdString(garbage.string())});

        ClickRow(0);
        // A missing file gives exactly one Critical message, worded with the full path and the
        // system's reason.
        QCOMPARE(m_env->prompter.messages.size(), 1);
        QCOMPARE(m_env->prompter.messages.front().text,
                 QString::fromStdString("Cannot open file \"" + missing + "\". No such file or directory"));
        QCOMPARE(m_env->prompter.messages.front().icon, QMessageBox::Critical);
        ClickRow(0);  // not counted as loaded: tried and reported again
        QCOMPARE(m_env->prompter.messages.size(), 2);

        // A file that opens but does not decode is no error: the views are left empty and
        // say why, until a file that reads replaces it.
        ClickRow(1);
        // A decode failure adds no message, and the run count of 1 after three clicks shows the
        // chain ran only once across them.
        QCOMPARE(m_env->prompter.messages.size(), 2);
        QVERIFY(m_before->Image().Empty());
        QCOMPARE(m_chainRuns, 1);
        // The prefix "Cannot show garbage.jpg\n" is 24 characters, so a size above 25 requires at
        // least two more characters of reason after it.
        QVERIFY2(m_before->Notice().startsWith("Cannot show garbage.jpg\n") && m_before->Notice().size() > 25,
                 qPrintable(m_before->Notice()));
        QCOMPARE(m_after->Notice(), m_before->Notice());
        // grab renders the widget to an image; any byte above 128 is lighter than the dark
        // background and is taken as the painted notice text.
        const QImage shown = m_before->grab().toImage();
        QVERIFY2(std::any_of(shown.bits(), shown.bits() + shown.sizeInBytes(), [](uchar b) { return b > 128; }),
                 "the notice is painted on the black");

        // The red file is added as a third entry, row 2, and loading it clears the notices in both
        // views.
        AddImages({WriteImage("red.png", Qt::red, QSize(4, 4))});
        ClickRow(2);
        QVERIFY(m_before->Notice().isEmpty());
        QVERIFY(m_after->Notice().isEmpty());
    }

    void failingChainIsReportedAndTheCopyStays() {
        AddImages({WriteImage("red.png", Qt::red, QSize(6, 3))});
        // Set after adding, so only the chain run from the click throws.
        m_chainFails = true;
        ClickRow(0);
        QCOMPARE(m_env->prompter.messages.size(), 1);
        QCOMPARE(m_env->prompter.messages.front().text, QString("chain failed"));
        // The throw comes before the applier reallocates, so the after view keeps the unprocessed
        // red pixels of its copy.
        QCOMPARE(FirstPixel(m_after->Image()), QColor(Qt::red));
        QCOMPARE(m_form->findChild<QLabel*>("Label3")->text(), QString("0 Filter Selected"));
    }

    void processFilesNeedsEntries() {
        int outputOpened = 0;
        // The opener is replaced with a counter; its QCOMPARE checks that it is handed the red
        // picture the click loaded.
        m_form->SetOutputOpener([&](const imageops::TImageBuffer& preview) {
            ++outputOpened;
            QCOMPARE(FirstPixel(preview), QColor(Qt::red));
        });
        auto* process = m_form->findChild<QToolButton*>("SpeedButton14");
        QCOMPARE(process->text(), QString("Process Files"));
        // With an empty list the click only warns and never calls the opener.
        process->click();
        QCOMPARE(outputOpened, 0);
        QCOMPARE(m_env->prompter.messages.size(), 1);
        QCOMPARE(m_env->prompter.messages.front().title, QString("Note"));
        QCOMPARE(m_env->prompter.messages.front().text, QString("No files in the list"));
        QCOMPARE(m_env->prompter.messages.front().icon, QMessageBox::Warning);

        AddImages({WriteImage("red.png", Qt::red, QSize(6, 3))});
        ClickRow(0);
        process->click();
        QCOMPARE(outputOpened, 1);
        // The count is still 1: the successful run adds no second message.
        QCOMPARE(m_env->prompter.messages.size(), 1);
    }

    void doubleClickOpensTheViewerOnlyWithACurrentEntry() {
        int viewerOpened = 0;
        m_form->SetViewerOpener([&] { ++viewerOpened; });
        AddImages({WriteImage("red.png", Qt::red, QSize(6, 3))});
        // A point 5 pixels in from the viewport's bottom-left corner, below the single row, so
        // this double click hits no entry.
        const QPoint below = m_list->viewport()->rect().bottomLeft() + QPoint(5, -5);
        QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(viewerOpened, 0);
        QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, RowCentre(0));
        QCOMPARE(viewerOpened, 1);
    }

private:
    // Writes a solid-colour PNG into the environment's folder, overwriting any file of that name,
    // and qFatal aborts the whole test run if saving fails.
    QString WriteImage(const char* name, Qt::GlobalColor colour, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = QString::fromStdString((m_env->Folder() / name).string());
        if (!image.save(path, "PNG")) qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // The scripted prompter answers with these paths when the form asks for image files, which
    // clicking AddImageButton makes it do.
    void AddImages(const QStringList& paths) {
        m_env->prompter.imageFiles = paths;
        m_form->findChild<QToolButton*>("AddImageButton")->click();
    }
    // Rows are hit at the centre of their visual rectangle, so clicks land on the item whatever
    // the row height.
    QPoint RowCentre(int row) const { return m_list->visualItemRect(m_list->item(row)).center(); }
    void ClickRow(int row) { QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, RowCentre(row)); }

    std::unique_ptr<MainWindowEnvironment> m_env;
    std::unique_ptr<app::TForm1> m_form;
    imagelist::ImageListView* m_list = nullptr;
    preview::ImageViewWidget* m_before = nullptr;
    preview::ImageViewWidget* m_after = nullptr;
    int m_chainRuns = 0;
    bool m_chainFails = false;
};

QTEST_MAIN(BeforeAfterPreviewTest)
#include "before_after_preview_test.moc"
