/*
 * Exercises the Save Filter and Load Filter dialogs through the main window and checks the two
 * files each preset writes under the Filters folder, a .filter and a .Config, along with the live
 * state after a load. init builds an environment and the program windows, and swaps the window's
 * chain applier for a counter, so each after-view refresh is counted and no image is processed.
 * Each test hands WhenModal a callback that drives the dialog, then triggers the action that opens
 * it. SetLive and Live write and read the live state: the panel's entries, the window's
 * parameters, the after view's effect record and the watermark.
 */
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ui/main_window.h"
#include "app/ui/program_windows.h"
#include "base/ini_file.h"
#include "dialog_test_support.h"
#include "filters/preset_files.h"
#include "filters/ui/filter_list_panel.h"
#include "filters/ui/load_filter_form.h"
#include "filters/ui/save_filter_form.h"
#include "filters/watermark_settings.h"
#include "imageops/image_view.h"
#include "preview/ui/image_view_widget.h"
#include "scripted_prompter.h"

namespace {

// The whole file as a string, used to show that a .Config is unchanged byte for byte.
std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names in the dialog's preset list, from column 0 in list order.
QStringList Listed(const QDialog& dialog) {
    QStringList names;
    const auto* list = dialog.findChild<QTreeWidget*>("ListView1");
    for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
    return names;
}

// Clicks a listed preset as a user would; a double click when twice is set.
void ClickListed(QDialog& dialog, const QString& name, bool twice = false) {
    auto* list = dialog.findChild<QTreeWidget*>("ListView1");
    // The name must match exactly one row; the click lands at the centre of that row's rectangle
    // on the list's viewport, as a mouse would.
    const QList<QTreeWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(name));
    const QPoint centre = list->visualItemRect(found.front()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    // The added double click is what loads a preset in the round-trip test.
    if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

// Presses a push button found by object name, without any mouse event.
void Click(QDialog& dialog, const char* button) { dialog.findChild<QPushButton*>(button)->click(); }

}  // namespace

// The Save Filter and Load Filter dialogs as the main window opens them: the preset files
// they write and read, their questions and messages, and what the window shows afterwards.
class PresetDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a fresh environment and window set; the replaced chain applier only
    // increments m_refreshes.
    void init() {
        m_env = std::make_unique<MainWindowEnvironment>();
        m_windows = std::make_unique<app::WindowSet>();
        m_form = app::Windows().Form1;
        m_form->SetChainApplier([this](imageops::TImageView&) { ++m_refreshes; });
        m_panel = m_form->findChild<filters::FilterListPanel*>("FilterListPanel");
        // Preset files live here; the trailing slash lets tests append file names directly.
        m_filters = m_env->ConfigFolder() + "Filters/";
        m_refreshes = 0;
    }
    void cleanup() {
        // The windows go before the environment, the reverse of the order init made them in.
        m_windows.reset();
        m_env.reset();
    }

    // Everything a preset holds goes out and comes back: the entries with their ticks, the
    // parameters, the after view's effect record and the watermark settings.
    void saveThenLoadRoundTrip() {
        // The saved state has one unticked entry among three, negative parameter values, an
        // after-view wave amplitude and a watermark, so the round trip covers each kind.
        filters::ChainSettings saved;
        saved.list.Append("Gray", true);
        saved.list.Append("Rotate*", false);
        saved.list.Append("Negative", true);
        saved.params.contrast = 15;
        saved.params.rotate = -30;
        saved.params.resizeWidth = -1;
        saved.params.Gamma2 = false;
        SetLive(saved, 7, "Hi");

        WhenModal([](QDialog& dialog) {
            QVERIFY(qobject_cast<filters::TSaveFilterForm*>(&dialog));
            QCOMPARE(dialog.windowTitle(), QString("Save Filter"));
            auto* name = dialog.findChild<QLineEdit*>("Edit1");
            // The dialog offers "My Filter" fully selected, so typed text replaces it; Default is
            // the only preset so far.
            QCOMPARE(name->text(), QString("My Filter"));
            QCOMPARE(name->selectedText(), QString("My Filter"));
            QCOMPARE(Listed(dialog), QStringList({"Default"}));
            // The ".day" part is dropped: the preset is saved as beach.filter and beach.Config.
            TypeInto(name, "beach.day");
            Click(dialog, "SaveButton");
            QVERIFY(!dialog.isVisible());
        });
        m_form->findChild<QAction*>("SaveFilter1")->trigger();
        QVERIFY(std::filesystem::exists(m_filters + "beach.filter"));
        QVERIFY(std::filesystem::exists(m_filters + "beach.Config"));
        // A new name saves without any question or message.
        QVERIFY(m_env->prompter.messages.isEmpty());

        // A different live state, so the load must change every part back.
        filters::ChainSettings other;
        other.list.Append("Blur*", true);
        other.params.blur = 40;
        SetLive(other, 1, "Bye");
        m_refreshes = 0;

        // Loaded from the list's pop-up menu, with a double click on the preset.
        m_panel->List()->setCurrentRow(0);
        WhenModal([](QDialog& dialog) {
            QVERIFY(qobject_cast<filters::TLoadFilterForm*>(&dialog));
            QCOMPARE(dialog.windowTitle(), QString("Load Filter"));
            // The new preset is listed, here ahead of Default.
            QCOMPARE(Listed(dialog), QStringList({"beach", "Default"}));
            ClickListed(dialog, "beach", true);
            QVERIFY(!dialog.isVisible());
        });
        m_panel->PopupMenu()->findChild<QAction*>("LoadFilter2")->trigger();
        QVERIFY(Live() == saved);
        QCOMPARE(AfterRecord().waveAmplitude, 7);
        QCOMPARE(m_form->Watermark().text, std::string("Hi"));
        // One load gives exactly one refresh of the after view.
        QCOMPARE(m_refreshes, 1);
        // Gray and Negative are ticked and Rotate* is not, so 2 filters count as selected.
        QCOMPARE(m_form->findChild<QLabel*>("Label3")->text(), QString("2 Filter Selected"));
        QVERIFY(m_env->prompter.messages.isEmpty());
    }

    // A click on a listed preset takes its name; saving over it asks first: Cancel writes
    // nothing and keeps the dialog open, OK overwrites and closes. The name stays for the
    // next showing.
    void replacingAPresetAsksFirst() {
        // Writes beach from the current state; contrast is changed afterwards so that an overwrite
        // can be told from the old file.
        m_form->SavePreset(m_filters + "beach.filter");
        const std::string before = FileText(m_filters + "beach.Config");
        m_form->Params().contrast = 55;
        // The first Save gets Cancel, the second Ok.
        m_env->prompter.answers = {QMessageBox::Cancel, QMessageBox::Ok};
        WhenModal([this, &before](QDialog& dialog) {
            ClickListed(dialog, "beach");
            QCOMPARE(dialog.findChild<QLineEdit*>("Edit1")->text(), QString("beach"));
            Click(dialog, "SaveButton");
            QCOMPARE(m_env->prompter.messages.size(), 1);
            const ScriptedPrompter::Shown& asked = m_env->prompter.messages[0];
            QCOMPARE(asked.title, QString("Replace"));
            QCOMPARE(asked.text, QString("The Filter already exits.\nDo you want to replace it?"));
            QCOMPARE(asked.icon, QMessageBox::Warning);
            QCOMPARE(asked.buttons, QMessageBox::Ok | QMessageBox::Cancel);
            QVERIFY(dialog.isVisible());
            // Cancel left the dialog open and the file as it was before.
            QCOMPARE(FileText(m_filters + "beach.Config"), before);
            Click(dialog, "SaveButton");
            QVERIFY(!dialog.isVisible());
        });
        m_form->SaveFilterClick();
        QCOMPARE(m_env->prompter.messages.size(), 2);
        // Two boxes in all, one per Save press, and the Ok wrote the new contrast.
        QCOMPARE(base::IniFile(m_filters + "beach.Config").ReadString("Config", "contrast", ""), std::string("55"));

        WhenModal([](QDialog& dialog) {
            // On the next showing the box still holds the last name; reject closes it without
            // saving.
            QCOMPARE(dialog.findChild<QLineEdit*>("Edit1")->text(), QString("beach"));
            dialog.reject();
        });
        m_form->SaveFilterClick();
    }

    // A preset name is a file name of the Filters folder: anything else is refused with a
    // message, the dialog stays open and nothing is written anywhere.
    void badNamesAreRefused() {
        // Every path under the environment's folder, used to show that the refusals create and
        // remove no files.
        const auto filesUnder = [this] {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(m_env->Folder()))
                files.push_back(entry.path());
            return files;
        };
        const auto before = filesUnder();
        for (const QString& name :
             {QString("../escape"), QString("sub/inner"), QString("back\\slash"), QString(".hidden"), QString("")}) {
            m_env->prompter.messages.clear();
            WhenModal([this, name](QDialog& dialog) {
                dialog.findChild<QLineEdit*>("Edit1")->setText(name);
                Click(dialog, "SaveButton");
                QVERIFY2(dialog.isVisible(), qPrintable(name));
                QCOMPARE(m_env->prompter.messages.size(), 1);
                QCOMPARE(m_env->prompter.messages[0].icon, QMessageBox::Warning);
                // The message starts by quoting the refused name.
                QVERIFY2(
                    m_env->prompter.messages[0].text.startsWith("\"" + name + "\" cannot be used as a filter name"),
                    qPrintable(m_env->prompter.messages[0].text));
                dialog.reject();
            });
            m_form->SaveFilterClick();
        }
        // The set of paths is the same after all five refusals.
        QVERIFY(filesUnder() == before);
    }

    // Delete removes a preset's two files without asking, refuses Default in any letter case,
    // and keeps the entry of a preset whose files could not be removed; the dialog stays open.
    void deleteRemovesAndKeepsDefault() {
        // Three presets; the upper-case DEFAULT sits beside the environment's Default.
        m_form->SavePreset(m_filters + "beach.filter");
        m_form->SavePreset(m_filters + "stuck.filter");
        m_form->SavePreset(m_filters + "DEFAULT.filter");
        // A non-empty folder in place of the settings file cannot be removed.
        std::filesystem::remove(m_filters + "stuck.Config");
        std::filesystem::create_directories(m_filters + "stuck.Config/inside");
        WhenModal([this](QDialog& dialog) {
            Click(dialog, "DeleteButton");  // nothing selected
            QVERIFY(m_env->prompter.messages.isEmpty());

            // Default is refused in either letter case with a message that has no icon, one per
            // attempt.
            for (const char* name : {"DEFAULT", "Default"}) {
                ClickListed(dialog, name);
                Click(dialog, "DeleteButton");
                QCOMPARE(m_env->prompter.messages.back().text, QString("Cannot delete the default filter!"));
                QCOMPARE(m_env->prompter.messages.back().icon, QMessageBox::NoIcon);
            }
            QCOMPARE(m_env->prompter.messages.size(), 2);

            ClickListed(dialog, "beach");
            Click(dialog, "DeleteButton");
            // beach goes silently: no new message, and both of its files are gone.
            QCOMPARE(m_env->prompter.messages.size(), 2);
            QVERIFY(!std::filesystem::exists(m_filters + "beach.filter"));
            QVERIFY(!std::filesystem::exists(m_filters + "beach.Config"));

            ClickListed(dialog, "stuck");
            Click(dialog, "DeleteButton");
            // stuck's failure gives one Critical message naming the file that could not be
            // removed, and its entry stays listed.
            QCOMPARE(m_env->prompter.messages.size(), 3);
            QCOMPARE(m_env->prompter.messages.back().icon, QMessageBox::Critical);
            QVERIFY(m_env->prompter.messages.back().text.contains("stuck.Config"));
            QCOMPARE(Listed(dialog), QStringList({"DEFAULT", "Default", "stuck"}));
            QVERIFY(dialog.isVisible());
            Click(dialog, "CancelButton");
        });
        m_form->LoadFilterClick();
        // Both default presets are still on disk, DEFAULT.Config included.
        for (const char* file : {"Default.filter", "DEFAULT.filter", "DEFAULT.Config"})
            QVERIFY2(std::filesystem::exists(m_filters + file), file);
    }

    // Cancel, Esc, Load with nothing selected and a load that fails all leave the live chain
    // as it was; the window refreshes its after view after each all the same.
    void cancelAndFailedLoadChangeNothing() {
        m_form->SavePreset(m_filters + "beach.filter");
        // broken.Config holds a non-number for contrast, so loading it fails with a conversion
        // message; its .filter is a copy of beach's.
        base::IniFile(m_filters + "broken.Config").WriteString("Config", "contrast", "abc");
        std::filesystem::copy_file(m_filters + "beach.filter", m_filters + "broken.filter");
        filters::ChainSettings live;
        live.list.Append("Negative", true);
        live.params.brightness = 12;
        SetLive(live, 3, "Kept");

        // Four ways out of Load Filter: Cancel, Escape, Load with nothing selected, and Load of
        // the broken preset.
        const std::vector<std::function<void(QDialog&)>> ways = {
            [](QDialog& d) {
                ClickListed(d, "beach");
                Click(d, "CancelButton");
            },
            [](QDialog& d) {
                ClickListed(d, "beach");
                QTest::keyClick(&d, Qt::Key_Escape);
            },
            [](QDialog& d) { Click(d, "LoadButton"); },
            [](QDialog& d) {
                ClickListed(d, "broken");
                Click(d, "LoadButton");
            },
        };
        // After each way the live chain, the wave amplitude and the watermark must be unchanged.
        for (const auto& way : ways) {
            WhenModal(way);
            m_form->LoadFilterClick();
            QVERIFY(Live() == live);
            QCOMPARE(AfterRecord().waveAmplitude, 3);
            QCOMPARE(m_form->Watermark().text, std::string("Kept"));
        }
        // One refresh per dialog showing, four in all, yet only the failed load shows a message.
        QCOMPARE(m_refreshes, 4);
        QCOMPARE(m_env->prompter.messages.size(), 1);
        QCOMPARE(m_env->prompter.messages[0].text, QString("'abc' is not a valid integer value"));

        // Cancel in Save Filter writes no preset, even with a name typed in.
        WhenModal([](QDialog& dialog) {
            dialog.findChild<QLineEdit*>("Edit1")->setText("never");
            Click(dialog, "CancelButton");
        });
        m_form->SaveFilterClick();
        QVERIFY(!std::filesystem::exists(m_filters + "never.filter"));
    }

private:
    // Puts a state into the window: entries into the panel, parameters into the form, and the two
    // extra values that Live does not return.
    void SetLive(const filters::ChainSettings& chain, int waveAmplitude, const std::string& watermarkText) {
        m_panel->SetEntries(chain.list);
        m_form->Params() = chain.params;
        AfterRecord().waveAmplitude = waveAmplitude;
        m_form->Watermark().text = watermarkText;
    }
    // The live chain as a ChainSettings for comparison with ==; the wave amplitude and the
    // watermark are read separately.
    filters::ChainSettings Live() const { return {m_panel->Entries(), m_form->Params()}; }
    // Returned by reference, so SetLive can write the after view's record and tests can read it.
    imageops::TEffectParams& AfterRecord() {
        return m_form->findChild<preview::ImageViewWidget*>("ImageView2")->View().Proc().EffectParams;
    }

    std::unique_ptr<MainWindowEnvironment> m_env;
    std::unique_ptr<app::WindowSet> m_windows;
    app::TForm1* m_form = nullptr;
    filters::FilterListPanel* m_panel = nullptr;
    std::string m_filters;
    // Counts chain applier calls; reset in init and again before the load being measured.
    int m_refreshes = 0;
};

QTEST_MAIN(PresetDialogsTest)
#include "preset_dialogs_test.moc"
