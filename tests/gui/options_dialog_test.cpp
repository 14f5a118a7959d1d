/*
 * Tests the options dialog against the program-wide run and photo option records and the
 * Config.ini file in the environment's configuration folder. Each test starts from a fresh
 * MainWindowEnvironment and resets both global records to their defaults, so a value stored by one
 * test can't leak into the next. The tests check that showing the form loads the controls from the
 * records. Button1 (OK) writes both memory and file, while Button2 (Cancel) or Escape leaves both
 * as they were, and the next showing drops the edits. Bad integer text in the form or in the file
 * is reported through the scripted prompter.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

#include "app/photo_options.h"
#include "app/run_options.h"
#include "app/ui/config_form.h"
#include "base/ini_file.h"
#include "scripted_prompter.h"

class OptionsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Both records are global, so without this reset a test that pressed OK would change the
    // defaults the next test sees.
    void init() {
        m_env = std::make_unique<MainWindowEnvironment>();
        app::ProgramRunOptions() = {};
        app::ProgramPhotoOptions() = {};
    }
    void cleanup() { m_env.reset(); }

    void freshConfigShowsTheDefaults() {
        app::TConfigForm form;
        form.show();
        QCOMPARE(form.windowTitle(), QString("Options"));
        // Defaults: RadioButton4 and RadioButton1 checked, rename text and start both "0",
        // one-digit numbering.
        QVERIFY(Child<QRadioButton>(form, "RadioButton4")->isChecked());
        QCOMPARE(Child<QLineEdit>(form, "Edit1")->text(), QString("0"));
        QCOMPARE(Child<QComboBox>(form, "ComboBox1")->currentText(), QString("1 Number"));
        QCOMPARE(Child<QLineEdit>(form, "Edit2")->text(), QString("0"));
        QCOMPARE(Child<QLabel>(form, "Label5")->text(), QString("00.jpg"));
        QVERIFY(Child<QRadioButton>(form, "RadioButton1")->isChecked());
        QVERIFY(!Child<QCheckBox>(form, "CheckBox1")->isChecked());
        // Original names: the rename controls are off.
        QVERIFY(!Child<QLineEdit>(form, "Edit1")->isEnabled());
        Child<QRadioButton>(form, "RadioButton5")->click();
        QVERIFY(Child<QLineEdit>(form, "Edit1")->isEnabled());
        QVERIFY(Child<QComboBox>(form, "ComboBox1")->isEnabled());
        QVERIFY(m_env->prompter.messages.isEmpty());
    }

    void exampleFollowsTextWidthAndStart() {
        app::TConfigForm form;
        form.show();
        Child<QRadioButton>(form, "RadioButton5")->click();
        Child<QLineEdit>(form, "Edit1")->setText("Trip");
        // Index 2 pads the number: as the stored-options test shows, a start of 7 appears as 007
        // at this width.
        Child<QComboBox>(form, "ComboBox1")->setCurrentIndex(2);
        auto* start = Child<QLineEdit>(form, "Edit2");
        auto* example = Child<QLabel>(form, "Label5");
        start->setText("007");
        QCOMPARE(example->text(), QString("Trip007.jpg"));
        start->setText("12345");
        // A start longer than the width is shown whole, not cut to fit.
        QCOMPARE(example->text(), QString("Trip12345.jpg"));  // a longer number is not cut
        start->clear();
        QCOMPARE(example->text(), QString());  // nothing to show while the field is empty
        // The up-down keeps 1..9999.
        start->setText("9999");
        // The first tool button inside UpDown1 is taken as the up arrow; at 9999 a click leaves
        // the value unchanged, so the upper bound holds.
        QToolButton* up = form.findChild<QWidget*>("UpDown1")->findChildren<QToolButton*>().at(0);
        up->click();
        QCOMPARE(start->text(), QString("9999"));
    }

    void okStoresInMemoryAndFileCancelDiscards() {
        app::TConfigForm form;
        form.show();
        Child<QRadioButton>(form, "RadioButton5")->click();
        Child<QLineEdit>(form, "Edit1")->setText("Trip");
        Child<QComboBox>(form, "ComboBox1")->setCurrentIndex(2);
        Child<QLineEdit>(form, "Edit2")->setText("7");
        // RadioButton3 is the skip choice; it is stored as SaveIndex 2 and shows in memory as
        // ExistingFilePolicy::Skip.
        Child<QRadioButton>(form, "RadioButton3")->click();
        Child<QCheckBox>(form, "CheckBox1")->setChecked(true);
        Child<QPushButton>(form, "Button1")->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));

        const base::IniFile ini(m_env->ConfigFolder() + "Config.ini");
        QCOMPARE(ini.ReadString("Config", "IncludeSub", ""), std::string("1"));
        QCOMPARE(ini.ReadString("Config", "SaveIndex", ""), std::string("2"));
        // The file keeps control indices: RenameIndex 1 for RadioButton5 and RenameNumCount 2 for
        // ComboBox1 index 2.
        QCOMPARE(ini.ReadString("Config", "RenameIndex", ""), std::string("1"));
        QCOMPARE(ini.ReadString("Config", "RenameStr", ""), std::string("Trip"));
        QCOMPARE(ini.ReadString("Config", "RenameNumCount", ""), std::string("2"));
        QCOMPARE(ini.ReadString("Config", "RenameNumStart", ""), std::string("7"));
        const app::RunOptions stored = app::ProgramRunOptions();
        // The record in force equals what LoadRunOptions reads back from the file, so memory and
        // disk were written from the same values.
        QCOMPARE(stored, app::LoadRunOptions(ini.Path()));
        QCOMPARE(int(stored.existingFilePolicy), int(app::ExistingFilePolicy::Skip));

        // Changes left by Cancel are gone at the next showing, in force and on disk.
        form.show();
        Child<QRadioButton>(form, "RadioButton1")->click();
        Child<QLineEdit>(form, "Edit1")->setText("Other");
        Child<QPushButton>(form, "Button2")->click();
        QCOMPARE(form.result(), int(QDialog::Rejected));
        // Cancel leaves the record in force untouched by the RadioButton1 and "Other" edits.
        QCOMPARE(app::ProgramRunOptions(), stored);
        form.show();
        // Showing again reloads the controls from the stored record, so the OK'd state comes back,
        // Trip007.jpg example included.
        QVERIFY(Child<QRadioButton>(form, "RadioButton3")->isChecked());
        QCOMPARE(Child<QLineEdit>(form, "Edit1")->text(), QString("Trip"));
        QCOMPARE(Child<QLabel>(form, "Label5")->text(), QString("Trip007.jpg"));
        QVERIFY(Child<QLineEdit>(form, "Edit1")->isEnabled());

        // Escape closes from any control, as Cancel.
        Child<QRadioButton>(form, "RadioButton2")->click();
        // Escape is sent to a line edit, not the dialog, to show it still closes the form as
        // Cancel does.
        QTest::keyClick(Child<QLineEdit>(form, "Edit1"), Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        QCOMPARE(app::ProgramRunOptions(), stored);
    }

    void photoOptionsStoreOnOkOnly() {
        app::TConfigForm form;
        form.show();
        auto* upright = Child<QCheckBox>(form, "UprightCheckBox");
        auto* dates = Child<QCheckBox>(form, "KeepDatesCheckBox");
        auto* profiles = Child<QComboBox>(form, "ColourProfilesBox");
        // Photo defaults: upright on, file dates off, colour profiles Keep, metadata Remove.
        QVERIFY(upright->isChecked());
        QVERIFY(!dates->isChecked());
        QCOMPARE(profiles->currentText(), QString("Keep"));
        upright->setChecked(false);
        dates->setChecked(true);
        profiles->setCurrentIndex(1);
        auto* metadata = Child<QComboBox>(form, "MetadataBox");
        QCOMPARE(metadata->currentText(), QString("Remove"));
        metadata->setCurrentIndex(2);
        Child<QPushButton>(form, "Button1")->click();
        const base::IniFile ini(m_env->ConfigFolder() + "Config.ini");
        QCOMPARE(ini.ReadString("Config", "TurnUpright", ""), std::string("0"));
        QCOMPARE(ini.ReadString("Config", "KeepFileDates", ""), std::string("1"));
        // ColourProfiles and Metadata are stored as combo indices: 1 is ConvertToSrgb and 2 is
        // KeepWithoutLocation, as the record below confirms.
        QCOMPARE(ini.ReadString("Config", "ColourProfiles", ""), std::string("1"));
        QCOMPARE(ini.ReadString("Config", "Metadata", ""), std::string("2"));
        const app::PhotoOptions stored{.turnUpright = false,
                                       .keepFileDates = true,
                                       .colourProfiles = app::ColourProfiles::ConvertToSrgb,
                                       .metadata = app::MetadataUse::KeepWithoutLocation};
        QVERIFY(app::ProgramPhotoOptions() == stored);

        form.show();
        dates->setChecked(false);
        // Cancel after unchecking the dates box changes neither the record nor, at the next
        // showing, the controls.
        Child<QPushButton>(form, "Button2")->click();
        QVERIFY(app::ProgramPhotoOptions() == stored);
        form.show();
        QVERIFY(dates->isChecked());
        QVERIFY(!upright->isChecked());
        QCOMPARE(profiles->currentText(), QString("Convert to sRGB"));
        QCOMPARE(metadata->currentText(), QString("Keep without location"));
    }

    // An empty start number is checked before anything is stored: OK reports it once and leaves
    // the form open. No Config.ini is written, and includeSubfolders stays false although
    // CheckBox1 was checked.
    void emptyStartNumberIsRefusedAndNothingStored() {
        app::TConfigForm form;
        form.show();
        Child<QCheckBox>(form, "CheckBox1")->setChecked(true);
        Child<QLineEdit>(form, "Edit2")->clear();
        Child<QPushButton>(form, "Button1")->click();
        QVERIFY(form.isVisible());
        QCOMPARE(m_env->prompter.messages.size(), 1);
        QCOMPARE(m_env->prompter.messages[0].text, QString("'' is not a valid integer value"));
        QVERIFY(!std::filesystem::exists(m_env->ConfigFolder() + "Config.ini"));
        QVERIFY(!app::ProgramRunOptions().includeSubfolders);
    }

    // The bad key is written before the form is built, because building it reads Config.ini: the
    // error is reported once, and the Overwrite policy set in memory stays in force.
    void damagedKeyIsReportedAndOptionsInForceStay() {
        base::IniFile(m_env->ConfigFolder() + "Config.ini").WriteString("Config", "SaveIndex", "one");
        app::ProgramRunOptions().existingFilePolicy = app::ExistingFilePolicy::Overwrite;
        app::TConfigForm form;
        QCOMPARE(m_env->prompter.messages.size(), 1);
        QCOMPARE(m_env->prompter.messages[0].text, QString("'one' is not a valid integer value"));
        QCOMPARE(int(app::ProgramRunOptions().existingFilePolicy), int(app::ExistingFilePolicy::Overwrite));
    }

private:
    template <typename T>
    static T* Child(QWidget& form, const char* name) {
        // qFatal ends the run with the control's name, so a renamed control shows as a clear
        // message rather than a crash on a null pointer.
        T* child = form.findChild<T*>(name);
        if (!child) qFatal("no control %s", name);
        return child;
    }

    std::unique_ptr<MainWindowEnvironment> m_env;
};

QTEST_MAIN(OptionsDialogTest)
#include "options_dialog_test.moc"
