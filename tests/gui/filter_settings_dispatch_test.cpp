/*
 * Tests how the main form opens a settings dialog for the current filter-list entry and what it
 * does with the answer. init builds the environment and the form, and replaces the chain applier
 * with a counter, so m_refreshes counts after-view refreshes. It also loads a 64 × 48 noise
 * picture into ImageView1 and fills the list with eleven unticked captions. Modal dialogs are
 * driven through WhenModal, armed before the click that opens them. After the click returns, the
 * test checks the stored parameters, the entry's tick, the refresh count and the messages the
 * ScriptedPrompter collected.
 */
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include "app/ui/main_window.h"
#include "app/ui/program_windows.h"
#include "dialog_test_support.h"
#include "filters/qt_text_raster.h"
#include "filters/ui/filter_list_panel.h"
#include "filters/ui/mark_form.h"
#include "filters/watermark_settings.h"
#include "imageops/image_view.h"
#include "preview/ui/image_view_widget.h"
#include "scripted_prompter.h"

class FilterSettingsDispatchTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // cleanup destroys the form first and the environment second, the reverse of the order
        // they are built here.
        m_env = std::make_unique<MainWindowEnvironment>();
        m_form = std::make_unique<app::TForm1>();
        // The applier only counts its calls, so m_refreshes counts how often the after view was
        // refreshed, with no image work done.
        m_form->SetChainApplier([this](imageops::TImageView&) { ++m_refreshes; });
        // The test's Default preset has no parameters; start from a fresh parameter set.
        m_form->Params() = filters::FilterParams{};
        m_panel = m_form->findChild<filters::FilterListPanel*>("FilterListPanel");
        m_list = m_panel->List();
        // The picture's 64 × 48 size determines the automatic lens placement checked in
        // effectDialogCancelRefreshesAndOkTicks.
        m_form->findChild<preview::ImageViewWidget*>("ImageView1")->SetImage(testing_support::Noise(64, 48, 7));
        filters::FilterList entries;
        for (const char* caption : {"Rotate*", "Gray", "gray", "Crop*", "Resize*", "Lens*", "Blur*", "Gamma*",
                                    "Unknown*", "Watermark*", "Morph*"})
            entries.Append(caption, false);
        m_panel->SetEntries(entries);
        // Counting restarts at zero once the setup is done, so each test function sees only the
        // refreshes it causes.
        m_refreshes = 0;
    }
    void cleanup() {
        m_form.reset();
        m_env.reset();
    }

    void withoutCurrentEntryNothingOpens() {
        // No entry is current after init, so Settings must do nothing: no refresh and no message.
        m_panel->SettingsButton()->click();
        QCOMPARE(m_refreshes, 0);
        QVERIFY(m_env->prompter.messages.isEmpty());
    }

    // Names compare exactly: "gray" is no filter of the catalogue, and a caption ending in
    // "*" that names none shows nothing at all.
    void captionsWithoutSettings() {
        for (const char* caption : {"Gray", "gray"}) {
            Select(caption);
            m_env->prompter.messages.clear();
            m_panel->SettingsButton()->click();
            // A caption without settings gives exactly one message with this text and no icon.
            QCOMPARE(m_env->prompter.messages.size(), 1);
            QCOMPARE(m_env->prompter.messages[0].text, QString("The filter not have settings."));
            QCOMPARE(m_env->prompter.messages[0].icon, QMessageBox::NoIcon);
        }
        m_env->prompter.messages.clear();
        // "Unknown*" ends in "*" but is not in the catalogue, so clicking Settings for it shows no
        // dialog and no message.
        Select("Unknown*");
        m_panel->SettingsButton()->click();
        QVERIFY(m_env->prompter.messages.isEmpty());
        QCOMPARE(m_refreshes, 0);
    }

    // OK stores the slider, ticks the entry and refreshes the after view once; a double click
    // opens the same dialog.
    void rotateOkStoresTicksAndRefreshes() {
        const int row = Select("Rotate*");
        // WhenModal must be armed before the click, because the click does not return until the
        // dialog's exec() ends.
        WhenModal([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QString("Rotate Settings"));
            // TypeInto selects all first, so "30" replaces the field's text rather than adding to
            // it.
            TypeInto(dialog.findChild<QLineEdit*>("Edit1"), "30");
            dialog.findChild<QPushButton*>("Button1")->click();
        });
        m_panel->SettingsButton()->click();
        QCOMPARE(m_form->Params().rotate, 30);
        QCOMPARE(m_list->item(row)->checkState(), Qt::Checked);
        QCOMPARE(m_refreshes, 1);
        // Label3 counts the ticked entries, one now.
        QCOMPARE(m_form->findChild<QLabel*>("Label3")->text(), QString("1 Filter Selected"));

        WhenModal([](QDialog& dialog) {
            QCOMPARE(dialog.findChild<QLineEdit*>("Edit1")->text(), QString("30"));
            dialog.reject();
        });
        // Emitting itemDoubleClicked directly stands in for a double click. The dialog must show
        // the stored 30, and rejecting it adds no refresh.
        emit m_list->itemDoubleClicked(m_list->item(row));
        QCOMPARE(m_refreshes, 1);
    }

    // Esc, Cancel and the close box leave the parameters, the tick and the after view alone.
    void everyWayOfCancellingChangesNothing() {
        const int row = Select("Blur*");
        // Each way of cancelling is run on its own dialog, after the slider has been moved to 42,
        // so a leak of that value into the parameters would show.
        const std::vector<std::function<void(QDialog&)>> cancels = {
            [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
            [](QDialog& d) { d.findChild<QPushButton*>("Button2")->click(); },
            [](QDialog& d) { d.close(); },
        };
        for (const auto& cancel : cancels) {
            WhenModal([cancel](QDialog& dialog) {
                dialog.findChild<QSlider*>("TrackBar1")->setValue(42);
                cancel(dialog);
            });
            m_panel->SettingsButton()->click();
            QCOMPARE(m_form->Params().blur, 0);
            QCOMPARE(m_list->item(row)->checkState(), Qt::Unchecked);
            QCOMPARE(m_refreshes, 0);
        }
    }

    void blurStoresTenths() {
        Select("Blur*");
        WhenModal([](QDialog& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>("Edit1");
            QCOMPARE(edit->text(), QString("0"));
            edit->setText("1.55");
            // setText raises no key event, so the release of Key_5 makes the dialog treat the edit
            // as typed input.
            QTest::keyRelease(edit, Qt::Key_5);
            dialog.findChild<QPushButton*>("Button1")->click();
        });
        m_panel->SettingsButton()->click();
        // Blur is stored in tenths with the remainder dropped: 1.55 becomes 15.5, then 15.
        QCOMPARE(m_form->Params().blur, 15);
    }

    void gammaWithEveryChannelOff() {
        // Gamma is also kept in tenths, so 15 must appear as "1.5".
        m_form->Params().Gamma = 15;
        Select("Gamma*");
        WhenModal([](QDialog& dialog) {
            QCOMPARE(dialog.findChild<QLineEdit*>("Edit1")->text(), QString("1.5"));
            for (const char* box : {"CheckBox1", "CheckBox2", "CheckBox3"})
                dialog.findChild<QAbstractButton*>(box)->click();
            dialog.accept();
        });
        m_panel->SettingsButton()->click();
        // With every channel off the value itself is still stored, unchanged at 15.
        QCOMPARE(m_form->Params().Gamma, 15);
        QVERIFY(!m_form->Params().Gamma1 && !m_form->Params().Gamma2 && !m_form->Params().Gamma3);
    }

    // Every crop field is converted before any is stored: one bad field keeps the dialog open,
    // and leaving it then stores nothing.
    void cropWithABadFieldStoresNothing() {
        filters::FilterParams& params = m_form->Params();
        params.cropNumber1 = 1;
        params.cropNumber2 = 2;
        params.cropNumber3 = 3;
        params.cropNumber4 = 4;
        params.cropPixels = 1;
        const filters::FilterParams before = params;
        const int row = Select("Crop*");
        WhenModal([](QDialog& dialog) {
            QCOMPARE(dialog.findChild<QLabel*>("Label7")->text(), QString("%"));
            dialog.findChild<QLineEdit*>("Edit1")->setText("9");
            dialog.findChild<QLineEdit*>("Edit3")->setText("x");
            // accept() is refused while Edit3 holds "x": the dialog stays visible, and the field's
            // tooltip names the bad text.
            dialog.accept();
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.findChild<QLineEdit*>("Edit3")->toolTip(), QString("'x' is not a valid integer value"));
            dialog.reject();
        });
        m_panel->SettingsButton()->click();
        // Edit1's valid "9" was not stored either, because no field is stored until every field
        // has converted.
        QVERIFY(params == before);
        QVERIFY(m_env->prompter.messages.isEmpty());
        QCOMPARE(m_list->item(row)->checkState(), Qt::Unchecked);
        QCOMPARE(m_refreshes, 0);
    }

    void resizeAutoAndNumbers() {
        Select("Resize*");
        WhenModal([](QDialog& dialog) {
            dialog.findChild<QComboBox*>("ComboBox4")->setCurrentText("600");
            dialog.findChild<QToolButton*>("SpeedButton1")->click();
            dialog.accept();
        });
        m_panel->SettingsButton()->click();
        QCOMPARE(m_form->Params().resizeWidth, 600);
        // With SpeedButton1 clicked, the width is stored as typed (600) and the height as -1.
        QCOMPARE(m_form->Params().resizeHeight, -1);

        WhenModal([](QDialog& dialog) {
            // "auto" in ComboBox4 is refused without a message box, the dialog stays open, and
            // after the reject the earlier 600 and -1 remain.
            dialog.findChild<QComboBox*>("ComboBox4")->setCurrentText("auto");
            dialog.accept();
            QVERIFY(dialog.isVisible());
            dialog.reject();
        });
        m_panel->SettingsButton()->click();
        QVERIFY(m_env->prompter.messages.isEmpty());
        QCOMPARE(m_form->Params().resizeWidth, 600);
        QCOMPARE(m_form->Params().resizeHeight, -1);
    }

    // An effect dialog works on the after view's record; Cancel keeps the tick as it was but
    // the after view is refreshed all the same, OK ticks and keeps the page's values.
    void effectDialogCancelRefreshesAndOkTicks() {
        const int row = Select("Lens*");
        // A reference to ImageView2's own record, so what the dialog writes there can be read back
        // after each click.
        imageops::TEffectParams& record =
            m_form->findChild<preview::ImageViewWidget*>("ImageView2")->View().Proc().EffectParams;
        WhenModal([](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QString("Previews"));
            dialog.findChild<QDoubleSpinBox*>("Refraction")->setValue(3.0);
            dialog.reject();
        });
        m_panel->SettingsButton()->click();
        QCOMPARE(m_list->item(row)->checkState(), Qt::Unchecked);
        QCOMPARE(m_refreshes, 1);
        // Cancel still refreshes the after view (count 1), but the record keeps its default 1.7.
        QCOMPARE(record.lensRef, 1.7);

        WhenModal([](QDialog& dialog) {
            dialog.findChild<QDoubleSpinBox*>("Refraction")->setValue(3.0);
            dialog.accept();
        });
        m_panel->SettingsButton()->click();
        QCOMPARE(m_list->item(row)->checkState(), Qt::Checked);
        QCOMPARE(m_refreshes, 2);
        QCOMPARE(record.lensRef, 3.0);
        // The automatic placement: the middle of the 64 × 48 picture, half its larger side.
        QCOMPARE(record.lensLeft, 32);
        QCOMPARE(record.lensTop, 24);
        // Worked: left 64/2 = 32, top 48/2 = 24, width max(64, 48)/2 = 32.
        QCOMPARE(record.lensWidth, 32);
    }

    void watermarkWindowIsTheLongLivedOne() {
        filters::QtTextRaster raster;
        filters::WatermarkSettings settings(raster.Families());
        filters::TMarkForm mark(settings, raster);
        // Registering the local mark form in Windows() makes the Settings command show that
        // instance; the modal check compares addresses.
        app::Windows().MarkForm = &mark;
        const int row = Select("Watermark*");
        WhenModal([&mark](QDialog& dialog) {
            QCOMPARE(&dialog, &mark);
            dialog.reject();
        });
        m_panel->SettingsButton()->click();
        // Rejecting the watermark dialog refreshes nothing, unlike the effect dialog's Cancel
        // above.
        QCOMPARE(m_refreshes, 0);
        WhenModal([](QDialog& dialog) { dialog.accept(); });
        m_panel->SettingsButton()->click();
        QCOMPARE(m_list->item(row)->checkState(), Qt::Checked);
        QCOMPARE(m_refreshes, 1);
        // The registration is cleared so that Windows() keeps no pointer to the local form once
        // this function returns.
        app::Windows().MarkForm = nullptr;
    }

    // Ticking refreshes once, selecting does not; a move keeps the entry's tick and selection
    // and refreshes only when the order of the ticked entries changes.
    void ticksAndMoves() {
        filters::FilterList entries;
        entries.Append("A", true);
        entries.Append("B", false);
        entries.Append("C", true);
        m_panel->SetEntries(entries);
        // A refresh is forced, then the count is reset, so only the changes below are counted.
        m_form->RefreshAfterView();
        m_refreshes = 0;

        m_list->setCurrentRow(1);
        // Making a row current does not refresh; each tick change below refreshes once.
        QCOMPARE(m_refreshes, 0);
        m_list->item(1)->setCheckState(Qt::Checked);
        QCOMPARE(m_refreshes, 1);
        m_list->item(1)->setCheckState(Qt::Unchecked);
        QCOMPARE(m_refreshes, 2);

        // The move buttons act on the current row, and the current row follows the moved entry.
        const auto move = [this](const char* button) { m_panel->findChild<QToolButton*>(button)->click(); };
        m_list->setCurrentRow(0);
        move("FilterMoveDown");  // A past the unticked B: same chain
        QCOMPARE(Captions(), QStringList({"B", "A", "C"}));
        QCOMPARE(m_refreshes, 2);
        QCOMPARE(m_list->item(1)->checkState(), Qt::Checked);
        QCOMPARE(m_list->currentRow(), 1);
        move("FilterMoveDown");  // A past C: the chain is C, A now
        QCOMPARE(Captions(), QStringList({"B", "C", "A"}));
        QCOMPARE(m_refreshes, 3);
        // A moves to the top: the ticked order goes back to A, C, so the chain refreshes again
        // (count 4).
        move("FilterMoveTop");
        QCOMPARE(Captions(), QStringList({"A", "B", "C"}));
        QCOMPARE(m_refreshes, 4);
        m_list->setCurrentRow(1);
        // B is unticked, so moving it to the bottom leaves the ticked order A, C as it was and
        // adds no refresh; B keeps its unticked state.
        move("FilterMoveBottom");
        QCOMPARE(Captions(), QStringList({"A", "C", "B"}));
        QCOMPARE(m_refreshes, 4);
        QCOMPARE(m_list->item(2)->checkState(), Qt::Unchecked);
        // B, still current at row 2, moves up to row 1 and stays the only selected entry.
        move("FilterMoveUp");
        QCOMPARE(Captions(), QStringList({"A", "B", "C"}));
        QCOMPARE(m_list->selectedItems().size(), 1);
        QCOMPARE(m_list->selectedItems().front()->text(), QString("B"));
    }

private:
    // Makes the first entry whose caption matches exactly current and returns its row, or -1 if
    // none matches; the comparison is case-sensitive, so "Gray" and "gray" are different rows.
    int Select(const QString& caption) {
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->text() == caption) {
                m_list->setCurrentRow(i);
                return i;
            }
        return -1;
    }
    QStringList Captions() const {
        QStringList captions;
        for (int i = 0; i < m_list->count(); ++i) captions << m_list->item(i)->text();
        return captions;
    }

    std::unique_ptr<MainWindowEnvironment> m_env;
    std::unique_ptr<app::TForm1> m_form;
    // The panel and list are children of the form and are destroyed with it, so these plain
    // pointers are valid only until cleanup resets m_form.
    filters::FilterListPanel* m_panel = nullptr;
    QListWidget* m_list = nullptr;
    int m_refreshes = 0;
};

QTEST_MAIN(FilterSettingsDispatchTest)
#include "filter_settings_dispatch_test.moc"
