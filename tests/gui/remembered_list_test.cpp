#include "app/ui/remembered_list.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <fstream>

#include "app/ui/config_form.h"
#include "app/ui/main_window.h"
#include "base/ini_file.h"
#include "base/project_dir.h"
#include "imagelist/ui/image_list_panel.h"
#include "scripted_prompter.h"

// The image list comes back at the next start, unless the Options switch is off.
class RememberedListTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<MainWindowEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void theListComesBackUnlessTheSwitchIsOff() {
        const QStringList entries{"/p/b.jpg", QString::fromUtf8("/p/\xc3\xa9t\xc3\xa9 2.png"), "/p/b.jpg"};
        QCOMPARE(EntriesAfterRestart(entries), entries);

        // Turned off in Options: the kept list goes at the next close and nothing comes back,
        // also after the switch is turned on again.
        {
            app::TConfigForm options;
            options.show();
            auto* remember = options.findChild<QCheckBox*>("RememberList");
            QVERIFY(remember->isChecked());
            remember->setChecked(false);
            options.findChild<QPushButton*>("Button1")->click();
        }
        QCOMPARE(base::IniFile(m_env->ConfigFolder() + "Config.ini").ReadString("Config", "RememberList", ""),
                 std::string("0"));
        QCOMPARE(EntriesAfterRestart({"/p/c.jpg"}), QStringList());
        QVERIFY(!std::filesystem::exists(m_env->ConfigFolder() + "ImageList.mvsl"));
        base::IniFile(m_env->ConfigFolder() + "Config.ini").WriteString("Config", "RememberList", "1");
        QCOMPARE(EntriesAfterRestart({}), QStringList());
    }

    // A folder given to the window (its command line, a drop) gives its entries their root,
    // which the kept list brings back; a list kept without roots (by an older version) or with
    // roots of other entries brings the entries back as files added alone.
    void rootsComeBackWithTheirEntries() {
        const std::filesystem::path pics = m_env->Folder() / "pics", lone = m_env->Folder() / "lone.png";
        std::filesystem::create_directories(pics);
        std::ofstream(pics / "a.png") << "x";
        std::ofstream(lone) << "x";
        {
            app::TForm1 form;
            form.show();
            form.ImageListSide().AddPaths({(pics.string() + "/"), lone.string()});
            form.close();
        }
        const std::string config = m_env->ConfigFolder();
        base::ProjectDir().SetConfigFolder((m_env->Folder() / "config").string());
        const std::vector<std::string> entries{(pics / "a.png").string(), lone.string()};
        {
            app::TForm1 again;
            QCOMPARE(again.ImageEntries(), entries);
            QCOMPARE(again.ImageListSide().Images().Roots(), (std::vector<std::string>{pics.string(), ""}));
            again.close();
        }
        base::ProjectDir().SetConfigFolder((m_env->Folder() / "config").string());

        const std::vector<std::string> none(2);
        std::filesystem::rename(config + "ImageList.roots", config + "kept.roots");
        QCOMPARE(app::RememberedList(config).roots, none);
        std::filesystem::rename(config + "kept.roots", config + "ImageList.roots");
        QCOMPARE(app::RememberedList(config).roots, (std::vector<std::string>{pics.string(), ""}));
        std::ofstream(config + "ImageList.mvsl", std::ios::trunc) << lone.string() << "\r\n"
                                                                  << pics.string() << "/a.png\r\n";
        QCOMPARE(app::RememberedList(config).roots, none);
    }

private:
    // Adds paths in a main window that is then closed, and gives the entries of the next one.
    QStringList EntriesAfterRestart(const QStringList& paths) {
        {
            app::TForm1 form;
            form.show();
            if (!paths.isEmpty()) {
                m_env->prompter.imageFiles = paths;
                form.findChild<QAction*>("AddImages1")->trigger();
            }
            form.close();
        }
        // The window's end takes the folder holder with it, as at the end of the program.
        base::ProjectDir().SetConfigFolder((m_env->Folder() / "config").string());
        QStringList entries;
        {
            app::TForm1 again;
            for (const std::string& entry : again.ImageEntries()) entries << QString::fromStdString(entry);
            again.close();
        }
        base::ProjectDir().SetConfigFolder((m_env->Folder() / "config").string());
        return entries;
    }

    std::unique_ptr<MainWindowEnvironment> m_env;
};

QTEST_MAIN(RememberedListTest)
#include "remembered_list_test.moc"
