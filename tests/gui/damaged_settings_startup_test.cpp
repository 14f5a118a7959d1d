/*
 * Runs the real start-up on settings damaged one file and one kind of damage at a time. Folders
 * are initialised, then a WindowSet builds the program windows, and every message the prompter
 * would show is recorded instead of shown. Each case gets its own temporary directory with freshly
 * written settings, so damage never carries over from one case to the next. A snapshot of the
 * directory taken before start-up is compared with it afterwards. The global prompter is set for
 * each case and reset after it, and again in cleanup.
 */
#include <unistd.h>

#include <QMainWindow>
#include <QtTest>
#include <filesystem>

#include "../support/damaged_settings.h"
#include "app/startup.h"
#include "app/ui/main_window.h"
#include "app/ui/program_windows.h"
#include "base/project_dir.h"
#include "base/ui/prompt.h"
#include "output/ui/output_form.h"

using namespace testing_support;

namespace {

// Records each message text and answers Ok, so start-up never waits on a dialog.
class RecordingPrompter final : public base::Prompter {
public:
    QMessageBox::StandardButton Message(QWidget*, const QString&, const QString& text, QMessageBox::Icon,
                                        QMessageBox::StandardButtons) override {
        messages << text;
        return QMessageBox::Ok;
    }
    QStringList messages;
};

}  // namespace

class DamagedSettingsStartupTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { base::SetPrompter(nullptr); }

    // Each settings file damaged in each way: the start-up (folders, then the windows) still
    // completes, the user is told once which file could not be used, and no settings file is
    // changed by starting. The output window's close keeps a Format.dat it could not read.
    void startsWithDefaultsAndTouchesNothing() {
        int cases = 0, failedStarts = 0;
        for (const std::string& file : SettingsFiles()) {
            for (const Damage damage : kEveryDamage) {
                if (damage == Damage::Unreadable && ::geteuid() == 0) continue;  // root reads everything
                const QByteArray name = QByteArray::fromStdString(file + " " + DamageName(damage));
                QTemporaryDir dir;
                const std::filesystem::path config = dir.path().toStdString() + "/config";
                const std::filesystem::path out = dir.path().toStdString() + "/out";
                std::filesystem::create_directories(out);
                // Writes the full set of settings under config, with out as the output folder, and
                // then damages just one file.
                WriteSettings(config, out);
                DamageFile(config / file, damage);
                const auto before = Snapshot(config);

                RecordingPrompter prompter;
                base::SetPrompter(&prompter);
                ++cases;
                QStringList notes;
                try {
                    // Notes returned by InitialiseFolders are pooled with the prompter's messages,
                    // so the damaged file must be named exactly once across both.
                    for (const std::string& note : app::InitialiseFolders(config / "project1"))
                        notes << QString::fromStdString(note);
                    app::WindowSet windows;
                    QVERIFY2(app::Windows().Form1, name);
                    notes += prompter.messages;
                    QVERIFY2(Snapshot(config) == before, name);
                    // The output window is closed only after the snapshot check, so whatever its
                    // close writes is checked separately below, for Format.dat.
                    app::Windows().OutputForm->done(QDialog::Accepted);
                } catch (const std::exception& error) {
                    ++failedStarts;
                    // A throw fails the case with the file and the damage named; failedStarts is
                    // counted before QFAIL returns from the slot.
                    QFAIL(name + ": " + error.what());
                }
                base::SetPrompter(nullptr);

                const QString fileName = QString::fromStdString(std::filesystem::path(file).filename().string());
                // A truncated or garbage Default.filter may be read without complaint, so the
                // one-note rule is waived for those two cases only; every note must still name the
                // damaged file.
                const bool mayPassUnnoticed = (damage == Damage::Truncated && file == "Filters/Default.filter") ||
                                              (damage == Damage::Garbage && file == "Filters/Default.filter");
                if (!mayPassUnnoticed)
                    QVERIFY2(notes.filter(fileName).size() == 1, name + ": " + notes.join(" | ").toUtf8());
                for (const QString& note : notes)
                    QVERIFY2(note.contains(fileName), name + " says more than it must: " + note.toUtf8());
                if (file == "Format.dat") {
                    const auto after = Snapshot(config);
                    // Format.dat is compared after the output window closed, so its close must
                    // leave the damaged file as it was.
                    QVERIFY2(after.at(file) == before.at(file), name);
                }
                // Gives the owner back full rights on the file that was made unreadable, so the
                // temporary directory can be removed.
                if (damage == Damage::Unreadable)
                    std::filesystem::permissions(config / file, std::filesystem::perms::owner_all);
            }
        }
        qInfo("%d damaged settings cases, %d failed starts", cases, failedStarts);
    }
};

QTEST_MAIN(DamagedSettingsStartupTest)
#include "damaged_settings_startup_test.moc"
