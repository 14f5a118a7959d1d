/*
 * Drives the image viewer against a main window holding four generated pictures, checking its
 * position and size labels, the switch to the processed image, the zoom buttons, and how the main
 * list's selection follows the viewer. init writes the pictures, replaces the processing chain
 * with one that halves the height, and adds the files through a prompter that hands them out, so
 * every expected size can be worked out by hand. Each test opens the viewer by a double click on
 * the list. A zero-delay timer queued beforehand runs once the viewer's loop is going and does the
 * clicking, and the viewer must be closed from there for the test to continue.
 */
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/ui/main_window.h"
#include "app/ui/program_windows.h"
#include "base/project_dir.h"
#include "base/ui/prompt.h"
#include "imagelist/ui/image_list_panel.h"
#include "imagelist/ui/image_list_view.h"
#include "imageops/image_view.h"
#include "preview/ui/image_view_widget.h"
#include "preview/ui/view_form.h"

namespace {

class SilentPrompter final : public base::Prompter {
public:
    // Any message is recorded and answered with Ok, so an unexpected message never blocks a test.
    QMessageBox::StandardButton Message(QWidget*, const QString&, const QString& text, QMessageBox::Icon,
                                        QMessageBox::StandardButtons) override {
        messages << text;
        return QMessageBox::Ok;
    }
    QStringList OpenImageFiles(QWidget*) override { return files; }
    QStringList messages;
    QStringList files;
};

}  // namespace

class ViewerTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        base::ProjectDir().SetConfigFolder(m_dir->path().toStdString() + "/config");
        std::filesystem::create_directories(base::ProjectDir().ConfigFolder() + "Filters");
        std::ofstream(base::ProjectDir().ConfigFolder() + "Filters/Default.filter") << "x";
        base::SetPrompter(&m_prompter);
        // The windows are made before the pictures are added, and the config folder already holds
        // the preset they need.
        m_windows = std::make_unique<app::WindowSet>();
        // Four entries of widths 10, 20, 30, 40; the chain halves the height.
        QStringList paths;
        for (int i = 1; i <= 4; ++i) {
            const QString path = m_dir->filePath(QString("e%1.png").arg(i));
            QImage image(10 * i, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(path));
            paths << path;
        }
        // With this chain, a processed 30 x 8 entry reads 30 x 4: the width is kept, the height is
        // divided by two with integer division, and the format is set to 24-bit RGB.
        app::Windows().Form1->SetChainApplier([](imageops::TImageView& view) {
            imageops::TImageBuffer& bitmap = view.Bitmap();
            bitmap.Allocate(bitmap.Width(), bitmap.Height() / 2, imageops::TPixelFormat::pf24RGB);
        });
        auto* list = app::Windows().Form1->findChild<QListWidget*>("ListView1");
        QVERIFY(list);
        m_paths = paths;
        AddEntries(paths);
    }
    void cleanup() {
        // The windows go before the prompter is uninstalled, so anything they show while closing
        // is still answered.
        m_windows.reset();
        base::SetPrompter(nullptr);
    }

    void fileSizeTextUsesMegabytesWithTwoDecimals() {
        // A megabyte here is 1048576 bytes: 1572864 / 1048576 = 1.5, shown as 1.50, while 1000
        // bytes is about 0.00095 MB, which rounds to 0.00.
        QCOMPARE(preview::TViewForm::FileSizeText(1572864), QString("1.50 MB"));
        QCOMPARE(preview::TViewForm::FileSizeText(1000), QString("0.00 MB"));
    }

    void stepsThroughTheListAndFollowsTheChoice() {
        preview::TViewForm& viewer = *app::Windows().ViewForm;
        bool ran = false;
        Click(0);
        // Queued before the double click, so it runs once the viewer's own event loop starts, with
        // the viewer open on row 0.
        QTimer::singleShot(0, this, [&] {
            QCOMPARE(Label(viewer, "Label1"), QString("1/4"));
            QCOMPARE(Label(viewer, "Label3"), QString("10 x 8"));
            Button(viewer, "SpeedButton1")->click();  // "<" on the first entry: nothing
            Button(viewer, "SpeedButton4")->click();  // "<<" likewise
            QCOMPARE(Label(viewer, "Label1"), QString("1/4"));
            // Two steps forward from 1/4 land on 3/4, the 30-pixel-wide entry.
            Button(viewer, "SpeedButton2")->click();
            Button(viewer, "SpeedButton2")->click();
            QCOMPARE(Label(viewer, "Label1"), QString("3/4"));
            QCOMPARE(Label(viewer, "Label3"), QString("30 x 8"));
            viewer.findChild<QRadioButton*>("RadioButton2")->click();  // "After": processed, height halved
            QCOMPARE(Label(viewer, "Label3"), QString("30 x 4"));
            Button(viewer, "SpeedButton5")->click();  // ">>"
            QCOMPARE(Label(viewer, "Label1"), QString("4/4"));
            QCOMPARE(Label(viewer, "Label3"), QString("40 x 4"));
            Button(viewer, "SpeedButton2")->click();  // ">" on the last: nothing
            QCOMPARE(Label(viewer, "Label1"), QString("4/4"));
            viewer.findChild<QRadioButton*>("RadioButton1")->click();
            QTest::keyClick(&viewer, Qt::Key_Escape);
            ran = true;
        });
        // The test expects this to return only after the viewer has closed, which is why ran is
        // checked right after it.
        emit static_cast<imagelist::ImageListView*>(ListWidget())->DoubleClicked();
        QVERIFY(ran);
        QVERIFY(!viewer.isVisible());
        // Rows count from zero, so row 3 is the fourth entry, where the viewer stopped.
        QCOMPARE(SelectedRows(), QList<int>({3}));
        // The main window's previews follow the entry the viewer ended on.
        QCOMPARE(app::Windows().Form1->findChild<preview::ImageViewWidget*>("ImageView1")->Image().Width(), 40);
        QCOMPARE(app::Windows().Form1->findChild<preview::ImageViewWidget*>("ImageView2")->Image().Height(), 4);
    }

    void zoomButtonsAndSingleSelectionAfterStepping() {
        preview::TViewForm& viewer = *app::Windows().ViewForm;
        bool ran = false;
        // All four rows are selected before opening, so the later check shows that stepping leaves
        // a single selection.
        ListWidget()->selectAll();
        Click(0);
        QTimer::singleShot(0, this, [&] {
            auto* view = viewer.findChild<preview::ImageViewWidget*>("ImageView1");
            Button(viewer, "SpeedButton7")->click();  // Fix
            // The fitted zoom depends on the window size, so later values are checked relative to
            // it.
            const double fitted = view->Zoom();
            Button(viewer, "SpeedButton8")->click();
            QCOMPARE(view->Zoom(), fitted + 10);
            QVERIFY(!view->AutoFit());
            Button(viewer, "SpeedButton6")->click();  // 1:1
            QCOMPARE(view->Zoom(), 100.0);
            Button(viewer, "SpeedButton9")->click();
            QCOMPARE(view->Zoom(), 90.0);
            view->SetZoom(10);
            // From 10, a step down would reach 0, which the zoom refuses, so it stays at 10; a
            // step up then gives 20.
            Button(viewer, "SpeedButton9")->click();  // 0 is ignored
            QCOMPARE(view->Zoom(), 10.0);
            Button(viewer, "SpeedButton8")->click();
            QCOMPARE(view->Zoom(), 20.0);
            Button(viewer, "SpeedButton2")->click();
            // One step forward from row 0 leaves only row 1 selected, dropping the rows chosen by
            // selectAll.
            QCOMPARE(SelectedRows(), QList<int>({1}));
            Button(viewer, "SpeedButton3")->click();  // Close
            ran = true;
        });
        emit static_cast<imagelist::ImageListView*>(ListWidget())->DoubleClicked();
        QVERIFY(ran);
        QVERIFY(!viewer.isVisible());
    }

private:
    QListWidget* ListWidget() { return app::Windows().Form1->findChild<QListWidget*>("ListView1"); }
    void AddEntries(const QStringList& paths) {
        m_prompter.files = paths;
        app::Windows().Form1->ImageListSide().AddImage();
    }
    void Click(int row) {
        ListWidget()->setCurrentRow(row);
        // Sets the current row and then calls the main window's click handler directly, without a
        // real mouse event.
        app::Windows().Form1->ListView1Click();
    }
    QList<int> SelectedRows() {
        QList<int> rows;
        for (int i = 0; i < ListWidget()->count(); ++i)
            if (ListWidget()->item(i)->isSelected()) rows << i;
        return rows;
    }
    static QString Label(QWidget& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }
    static QToolButton* Button(QWidget& w, const char* name) { return w.findChild<QToolButton*>(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    SilentPrompter m_prompter;
    std::unique_ptr<app::WindowSet> m_windows;
    QStringList m_paths;
};

QTEST_MAIN(ViewerTest)
#include "viewer_test.moc"
