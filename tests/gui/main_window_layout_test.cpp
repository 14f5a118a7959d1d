#include <QSplitter>
#include <QtTest>

#include "app/ui/main_window.h"
#include "base/ini_file.h"
#include "base/project_dir.h"
#include "preview/ui/image_view_widget.h"
#include "scripted_prompter.h"

// The main window's room: the previews grow with it, and its size, place and splits come
// back at the next start.
class MainWindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<MainWindowEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void previewsGrowWithTheWindowInTheirProportion() {
        app::TForm1 form;
        form.show();
        auto* before = form.findChild<preview::ImageViewWidget*>("ImageView1");
        auto* after = form.findChild<preview::ImageViewWidget*>("ImageView2");
        auto* lists = form.findChild<QSplitter*>("ListsSplitter");
        QCOMPARE(before->size(), QSize(186, 134));
        const int filterListHeight = lists->sizes().at(1);

        form.resize(1366, 740);
        QCoreApplication::processEvents();
        QVERIFY2(before->width() > 300, qPrintable(QString::number(before->width())));
        QCOMPARE(after->size(), before->size());
        QVERIFY(std::abs(before->width() * 134 - before->height() * 186) <= 186);
        QVERIFY(after->geometry().top() >= before->geometry().bottom());
        QVERIFY(lists->sizes().at(1) > filterListHeight);

        // Dragged all the way, the previews never shrink below their first size.
        auto* sides = form.findChild<QSplitter*>("SidesSplitter");
        sides->setSizes({5000, 1});
        QCoreApplication::processEvents();
        QCOMPARE(before->size(), QSize(186, 134));
    }

    void sizePlaceAndSplitsComeBackAtTheNextStart() {
        QList<int> sides, lists;
        QSize size;
        {
            app::TForm1 form;
            form.show();
            form.resize(1100, 700);
            QCoreApplication::processEvents();
            form.findChild<QSplitter*>("SidesSplitter")->setSizes({600, 482});
            form.findChild<QSplitter*>("ListsSplitter")->setSizes({250, 380});
            sides = form.findChild<QSplitter*>("SidesSplitter")->sizes();
            lists = form.findChild<QSplitter*>("ListsSplitter")->sizes();
            size = form.size();
            QVERIFY(form.close());
        }
        const base::IniFile config(m_env->ConfigFolder() + "Config.ini");
        QVERIFY(!config.ReadString("Window", "Geometry", "").empty());
        // The window's end took the folder holder with it, as at the end of the program.
        base::ProjectDir().SetConfigFolder((m_env->Folder() / "config").string());
        app::TForm1 again;
        again.show();
        QCoreApplication::processEvents();
        QCOMPARE(again.size(), size);
        QCOMPARE(again.findChild<QSplitter*>("SidesSplitter")->sizes(), sides);
        QCOMPARE(again.findChild<QSplitter*>("ListsSplitter")->sizes(), lists);
    }

    // Values that do not fit are passed over: the window opens at its first size and layout.
    void damagedPlaceKeysGiveTheFirstLayout() {
        base::IniFile config(m_env->ConfigFolder() + "Config.ini");
        config.WriteStrings("Window", {{"Geometry", "not base64 !"}, {"Sides", "12,abc"}, {"Lists", "-5,7,9"}});
        app::TForm1 form;
        form.show();
        QCoreApplication::processEvents();
        QCOMPARE(form.size(), QSize(760, 580));
        QCOMPARE(form.findChild<preview::ImageViewWidget*>("ImageView1")->size(), QSize(186, 134));
    }

private:
    std::unique_ptr<MainWindowEnvironment> m_env;
};

QTEST_MAIN(MainWindowLayoutTest)
#include "main_window_layout_test.moc"
