#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/ui/main_window.h"
#include "base/ini_file.h"
#include "base/project_dir.h"
#include "imagelist/ui/file_facts_cache.h"
#include "imagelist/ui/image_list_delegate.h"
#include "imagelist/ui/image_list_panel.h"
#include "imagelist/ui/image_list_view.h"
#include "scripted_prompter.h"

// The image list's thumbnail mode and the sizes shown beside each file, read in the background.
class ImageListThumbnailsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_env = std::make_unique<MainWindowEnvironment>();
        m_form = std::make_unique<app::TForm1>();
        m_form->show();
        m_list = m_form->findChild<imagelist::ImageListView*>("ListView1");
        QVERIFY(m_list);
    }
    void cleanup() {
        m_form.reset();
        m_env.reset();
    }

    // The button and the View menu share one command; the mode outlives the window.
    void toggleIsSharedAndRemembered() {
        QVERIFY(!m_list->Thumbnails());
        QAction* action = m_form->findChild<QAction*>("ThumbnailsAction");
        auto* button = m_form->findChild<QToolButton*>("ThumbnailsButton");
        QVERIFY(action && button && m_form->findChild<QMenu*>("View1")->actions().contains(action));
        button->click();
        QVERIFY(m_list->Thumbnails());
        QVERIFY(action->isChecked());
        // Drops are still taken, and the thumbnails cannot be dragged out of the list's order.
        m_form->ImageListSide().AcceptDrops();
        action->trigger();
        action->trigger();
        QVERIFY(m_list->Thumbnails());
        QVERIFY(m_list->viewport()->acceptDrops());
        QVERIFY(!m_list->dragEnabled());
        QCOMPARE(m_list->movement(), QListView::Static);

        QVERIFY(m_form->close());
        m_form.reset();
        QCOMPARE(base::IniFile(m_env->ConfigFolder() + "Config.ini").ReadString("Window", "Thumbnails", ""),
                 std::string("1"));
        // The window's end took the folder holder with it, as at the end of the program.
        base::ProjectDir().SetConfigFolder((m_env->Folder() / "config").string());
        m_form = std::make_unique<app::TForm1>();
        QVERIFY(m_form->findChild<imagelist::ImageListView*>("ListView1")->Thumbnails());
        QVERIFY(m_form->findChild<QAction*>("ThumbnailsAction")->isChecked());
    }

    // The window answers at once: the thumbnail is made on a worker and comes in later.
    void thumbnailArrivesBehindTheWindow() {
        const QString path = Write("photo.jpg", QSize(1200, 800));
        m_form->ImageListSide().SetThumbnailMode(true);
        m_form->ImageListSide().AddPaths({path.toStdString()});
        QVERIFY(!m_list->Facts().Thumbnail(path));  // results come only through the event loop
        QVERIFY(!m_list->Facts().Idle());
        QTRY_VERIFY_WITH_TIMEOUT(m_list->Facts().Thumbnail(path), 20000);
        const QImage* thumbnail = m_list->Facts().Thumbnail(path);
        QCOMPARE(thumbnail->size(), QSize(96, 64));
        QCOMPARE(m_list->item(0)->toolTip(), path + "\n1200 × 800 pixels\n" + SizeOf(path));
        m_list->grab();  // paints the thumbnail
    }

    // List mode: a column beside each path says the picture's size and the file's.
    void columnShowsTheSizes() {
        const QString path = Write("wide.png", QSize(300, 20));
        m_form->ImageListSide().AddPaths({path.toStdString()});
        QTRY_VERIFY_WITH_TIMEOUT(m_list->Facts().Known(path), 20000);
        QCOMPARE(m_list->Facts().Known(path)->column, "300 × 20   " + SizeOf(path));
        QVERIFY(!m_list->Facts().Thumbnail(path));  // list mode reads no pixels
        m_list->grab();
        // Switched with rows shown, each row becomes a cell that holds a thumbnail and its name.
        const int rowHeight = m_list->visualRect(m_list->model()->index(0, 0)).height();
        m_form->ImageListSide().SetThumbnailMode(true);
        QCOMPARE(m_list->visualRect(m_list->model()->index(0, 0)).size(),
                 imagelist::ImageListDelegate::CellSize(m_list->fontMetrics()));
        m_form->ImageListSide().SetThumbnailMode(false);
        QCOMPARE(m_list->visualRect(m_list->model()->index(0, 0)).height(), rowHeight);
    }

    // A run may write over listed files: when the output window closes, the list reads them again.
    void filesAreReadAgainAfterARun() {
        const QString path = Write("photo.png", QSize(300, 20));
        m_form->ImageListSide().AddPaths({path.toStdString()});
        QTRY_VERIFY_WITH_TIMEOUT(m_list->Facts().Known(path), 20000);
        m_form->SetOutputOpener([&](const imageops::TImageBuffer&) { Write("photo.png", QSize(40, 30)); });
        m_form->findChild<QToolButton*>("SpeedButton14")->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_list->Facts().Known(path), 20000);
        QCOMPARE(m_list->Facts().Known(path)->column, "40 × 30   " + SizeOf(path));
    }

    // A file that does not decode gets a warning sign in its frame and says why in its tool tip.
    void damagedFileGetsAPlaceholder() {
        const QString path = QString::fromStdString((m_env->Folder() / "damaged.jpg").string());
        std::ofstream(path.toStdString()) << "\xFF\xD8\xFF\xE0 cut short";
        m_form->ImageListSide().SetThumbnailMode(true);
        m_form->ImageListSide().AddPaths({path.toStdString()});
        QTRY_VERIFY_WITH_TIMEOUT(m_list->Facts().Known(path), 20000);
        QVERIFY(m_list->Facts().Known(path)->unreadable);
        QVERIFY(!m_list->Facts().Thumbnail(path));
        QVERIFY(m_list->Facts().Idle());  // not read again at every paint
        QVERIFY2(m_list->item(0)->toolTip().contains("JPEG"), qPrintable(m_list->item(0)->toolTip()));
        m_list->grab();
        QVERIFY(m_list->Facts().Idle());
    }

private:
    QString Write(const char* name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = QString::fromStdString((m_env->Folder() / name).string());
        if (!image.save(path)) qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    static QString SizeOf(const QString& path) {
        return QLocale::c().formattedDataSize(QFileInfo(path).size(), 1, QLocale::DataSizeTraditionalFormat);
    }

    std::unique_ptr<MainWindowEnvironment> m_env;
    std::unique_ptr<app::TForm1> m_form;
    imagelist::ImageListView* m_list = nullptr;
};

QTEST_MAIN(ImageListThumbnailsTest)
#include "image_list_thumbnails_test.moc"
