#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "app/ui/config_form.h"
#include "app/ui/main_window.h"
#include "base/ini_file.h"
#include "base/project_dir.h"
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
