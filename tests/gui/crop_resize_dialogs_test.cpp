/*
 * Exercises the crop and resize settings dialogs on their own, without the main window. Each slot
 * builds a dialog, seeds it through Open or by typing into its combo boxes and line edits, and
 * reads it back through Values or the dialog's result. Values throws base::ConvertError for text
 * that is not an integer. The OK button, Button1, runs the same check: it keeps the dialog open
 * and marks the field that failed. Dialogs that must react to clicks or keys are shown and waited
 * on until exposed before any input is sent.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "base/text_convert.h"
#include "dialog_test_support.h"
#include "filters/ui/crop_form.h"
#include "filters/ui/resize_form.h"

namespace {

// Collects a combo box's item texts in order, so item lists can be compared before and after a
// swap.
QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

}  // namespace

class CropResizeDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void resizeFixedSizes() {
        filters::TResizeForm dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QString("Resize Settings"));
        QCOMPARE(dialog.size(), QSize(392, 380));  // 292 before the side and enlarge rows
        auto* fixed = dialog.findChild<QComboBox*>("ComboBox2");
        auto* width = dialog.findChild<QComboBox*>("ComboBox3");
        auto* height = dialog.findChild<QComboBox*>("ComboBox4");
        // At first no fixed size is chosen (index -1), and both dimensions show Auto.
        QCOMPARE(fixed->currentIndex(), -1);
        QCOMPARE(width->currentText(), QString("Auto"));
        QCOMPARE(height->currentText(), QString("Auto"));

        const int item = fixed->findText("1366 x 768");
        fixed->setCurrentIndex(item);
        // setCurrentIndex alone does not emit activated, so the test emits it to run the dialog's
        // handler the way a user's choice would.
        emit fixed->activated(item);
        // Choosing 1366 x 768 splits it into the width and height boxes.
        QCOMPARE(width->currentText(), QString("1366"));
        QCOMPARE(height->currentText(), QString("768"));
        fixed->setCurrentIndex(0);
        emit fixed->activated(0);  // the empty item changes nothing
        QCOMPARE(width->currentText(), QString("1366"));
        // Values converts the boxes' texts, so the width and height filled in from the fixed size
        // come back as integers.
        QCOMPARE(dialog.Values().width, 1366);
        QCOMPARE(dialog.Values().height, 768);
    }

    // Swap exchanges the texts and the lists; twice restores both.
    void resizeSwap() {
        filters::TResizeForm dialog(nullptr);
        // Opened with width -1, shown as Auto, height 600 and resample 5.
        dialog.Open({-1, 600, 5});
        auto* width = dialog.findChild<QComboBox*>("ComboBox3");
        auto* height = dialog.findChild<QComboBox*>("ComboBox4");
        const QStringList widths = Items(width), heights = Items(height);
        auto* swap = dialog.findChild<QToolButton*>("SpeedButton1");
        // After one swap the width box shows 600 and the height box shows Auto; Values maps that
        // Auto back to -1 for the height and leaves resample at 5.
        swap->click();
        QCOMPARE(width->currentText(), QString("600"));
        QCOMPARE(height->currentText(), QString("Auto"));
        QCOMPARE(Items(width), heights);
        QCOMPARE(Items(width).mid(0, 3), QStringList({"Auto", "240", "300"}));
        QCOMPARE(Items(height), widths);
        const filters::ResizeValues swapped = dialog.Values();
        QCOMPARE(swapped.width, 600);
        QCOMPARE(swapped.height, -1);
        QCOMPARE(swapped.resample, 5);
        swap->click();
        QCOMPARE(Items(width), widths);
        QCOMPARE(width->currentText(), QString("Auto"));
        QCOMPARE(height->currentText(), QString("600"));
    }

    // Only "Auto" exactly means -1; anything else must convert, or no value is handed back.
    void resizeAutoIsCaseSensitive() {
        filters::TResizeForm dialog(nullptr);
        dialog.Open({-1, 480, 0});
        QCOMPARE(dialog.findChild<QComboBox*>("ComboBox4")->currentText(), QString("480"));
        QCOMPARE(dialog.Values().width, -1);
        QCOMPARE(dialog.Values().height, 480);
        // Lower case, a trailing space and empty text all fail, so there is no trimming and no
        // case folding; the error quotes the text as typed, for example 'Auto ' with its space.
        for (const char* text : {"auto", "Auto ", ""}) {
            dialog.findChild<QComboBox*>("ComboBox3")->setCurrentText(text);
            try {
                dialog.Values();
                // Reached only if Values did not throw; QFAIL reports the text that was wrongly
                // accepted.
                QFAIL(text);
            } catch (const base::ConvertError& error) {
                QCOMPARE(QString(error.what()), QStringLiteral("'%1' is not a valid integer value").arg(text));
            }
        }
    }

    // By the longest or shortest side only the side field counts (the width and height fields
    // are disabled and keep what they were opened with); a side that is not a whole number
    // keeps the dialog open.
    void resizeBySide() {
        filters::TResizeForm dialog(nullptr);
        // Opened with width Auto, height 600, resample 5, longest-side mode, a side of 1024 and
        // no-enlarge on.
        dialog.Open({-1, 600, 5, filters::kResizeLongestSide, 1024, true});
        auto* mode = dialog.findChild<QComboBox*>("ModeBox");
        auto* side = dialog.findChild<QComboBox*>("SideBox");
        QCOMPARE(mode->currentText(), QString("Longest side"));
        QCOMPARE(side->currentText(), QString("1024"));
        QVERIFY(dialog.findChild<QCheckBox*>("NoEnlarge")->isChecked());
        QVERIFY(!dialog.findChild<QComboBox*>("ComboBox3")->isEnabled());
        QVERIFY(side->isEnabled());
        // Junk in the disabled width box does not make Values throw, and the width still comes
        // back as the -1 it was opened with.
        dialog.findChild<QComboBox*>("ComboBox3")->setCurrentText("junk");
        // Switching to shortest side keeps the side box enabled, so the newly typed 480 is what
        // Values returns.
        mode->setCurrentIndex(filters::kResizeShortestSide);
        side->setCurrentText("480");
        const filters::ResizeValues values = dialog.Values();
        QCOMPARE(values.mode, filters::kResizeShortestSide);
        QCOMPARE(values.side, 480);
        QVERIFY(values.noEnlarge);
        QCOMPARE(values.width, -1);
        QCOMPARE(values.height, 600);

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        side->setCurrentText("big");
        // A side of "big" fails to convert, so OK leaves the dialog visible; 300 then converts,
        // and OK accepts.
        dialog.findChild<QPushButton*>("Button1")->click();
        QVERIFY(dialog.isVisible());
        side->setCurrentText("300");
        dialog.findChild<QPushButton*>("Button1")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // Back in width-and-height mode the enabled states flip: the width box becomes editable
        // and the side box is disabled.
        mode->setCurrentIndex(filters::kResizeWidthHeight);
        QVERIFY(dialog.findChild<QComboBox*>("ComboBox3")->isEnabled());
        QVERIFY(!side->isEnabled());
    }

    void cropUnitAndFields() {
        filters::TCropForm dialog(nullptr);
        // The crop dialog's title has no space, unlike the resize dialog's.
        QCOMPARE(dialog.windowTitle(), QString("CropSettings"));
        QCOMPARE(dialog.size(), QSize(392, 273));
        QCOMPARE(dialog.findChild<QLabel*>("Label5")->text(), QString("pixels"));
        // Opened with left 1, bottom -4 and unit 1; a negative value is accepted, and unit 1 shows
        // as % in the unit box and in all three unit labels.
        dialog.Open({1, 2, 3, -4, 1});
        QCOMPARE(dialog.findChild<QComboBox*>("ComboBox1")->currentText(), QString("%"));
        for (const char* label : {"Label5", "Label6", "Label7"})
            QCOMPARE(dialog.findChild<QLabel*>(label)->text(), QString("%"));
        const filters::CropValues values = dialog.Values();
        QCOMPARE(values.left, 1);
        QCOMPARE(values.bottom, -4);
        QCOMPARE(values.unit, 1);
        // A unit suffix makes Edit3 no plain integer, so Values throws rather than strip "px".
        dialog.findChild<QLineEdit*>("Edit3")->setText("3px");
        QVERIFY_THROWS_EXCEPTION(base::ConvertError, dialog.Values());
    }

    // Enter moves from field to field and from Bottom to OK, without closing the dialog; a
    // second Enter on the focused OK accepts.
    void cropEnterWalksTheFields() {
        filters::TCropForm dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Focus starts at Edit1, so each Return moves it on by one field.
        auto* edit1 = dialog.findChild<QLineEdit*>("Edit1");
        edit1->setFocus();
        for (const char* next : {"Edit2", "Edit3", "Edit4"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget()->objectName(), QString(next));
            // Each newly focused field has its text selected, so typing replaces the old value.
            QVERIFY(static_cast<QLineEdit*>(QApplication::focusWidget())->hasSelectedText());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("Button1"));
        QVERIFY(dialog.isVisible());
        // While the dialog is open, result stays at the QDialog default of 0.
        QCOMPARE(dialog.result(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // OK with a field that does not convert keeps the dialog open with everything typed: the
    // bad field is marked and focused; once it is put right OK closes.
    void okChecksEveryFieldFirst() {
        filters::TCropForm crop(nullptr);
        filters::TResizeForm resize(nullptr);
        // Both dialogs go through the same check; for resize the line edits belong to combo boxes,
        // so focus lands on the box and not on its edit.
        struct Case {
            QDialog* dialog;
            QLineEdit* typed;
            QLineEdit* bad;
            QWidget* focused;  // the bad field, or the box it is the text of
        };
        const Case cases[] = {
            {&crop, crop.findChild<QLineEdit*>("Edit1"), crop.findChild<QLineEdit*>("Edit3"),
             crop.findChild<QLineEdit*>("Edit3")},
            {&resize, resize.findChild<QComboBox*>("ComboBox3")->lineEdit(),
             resize.findChild<QComboBox*>("ComboBox4")->lineEdit(), resize.findChild<QComboBox*>("ComboBox4")},
        };
        for (const Case& c : cases) {
            c.dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(c.dialog));
            // One good field and one bad field: the good text must survive the failed OK untouched
            // and without a tooltip.
            c.typed->setText("12");
            c.bad->setText("abc");
            c.dialog->findChild<QPushButton*>("Button1")->click();
            QVERIFY(c.dialog->isVisible());
            QCOMPARE(c.dialog->result(), 0);
            // The error text goes into the bad field's tooltip, and it is cleared once the field
            // converts.
            QCOMPARE(c.bad->toolTip(), QString("'abc' is not a valid integer value"));
            QCOMPARE(QApplication::focusWidget(), c.focused);
            QCOMPARE(c.typed->text(), QString("12"));
            QVERIFY(c.typed->toolTip().isEmpty());

            c.bad->setText("7");
            c.dialog->findChild<QPushButton*>("Button1")->click();
            QCOMPARE(c.dialog->result(), int(QDialog::Accepted));
            QVERIFY(c.bad->toolTip().isEmpty());
        }
        // Both dialogs were accepted with 7 in the field that had failed: Edit3 gives crop's right
        // and ComboBox4 gives resize's height.
        QCOMPARE(crop.Values().right, 7);
        QCOMPARE(resize.Values().height, 7);
    }
};

QTEST_MAIN(CropResizeDialogsTest)
#include "crop_resize_dialogs_test.moc"
