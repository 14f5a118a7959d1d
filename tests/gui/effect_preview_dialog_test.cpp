/*
 * Tests the effect preview dialog one page at a time. Each test builds a dialog from a picture, a
 * parameter record and a page, then finds its widgets by object name and changes them. It calls
 * WriteBack to copy the edited values into a record and Result to get the preview image. The
 * ScriptedPrompter installed around each test function answers the user filter page's file prompts
 * and records what was asked. Expected previews come from calling the same image operations
 * directly on a copy of the picture, compared with QVERIFY_SAME_IMAGE.
 */
#include "filters/ui/effect_preview_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>
#include <fstream>

#include "dialog_test_support.h"
#include "filters/ui/fft_magnitude_view.h"
#include "imageops/convolution.h"
#include "imageops/effects_distort.h"
#include "imageops/kernel_file.h"
#include "preview/ui/image_view_widget.h"
#include "scripted_prompter.h"

using filters::EffectPage;
using filters::EffectPreviewDialog;

class EffectPreviewDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Installing the prompter before every test function makes the Load and Save buttons take the
    // paths set in m_prompter instead of opening real file dialogs; cleanup removes it again.
    void init() { base::SetPrompter(&m_prompter); }
    void cleanup() { base::SetPrompter(nullptr); }

    void onePageWithItsTitle() {
        // Each page gets a dialog of its own, and each pair gives the one tab caption that page
        // must show.
        const std::pair<EffectPage, const char*> pages[] = {{EffectPage::UserFilter, "User filter"},
                                                            {EffectPage::Equalize, "Equalization"},
                                                            {EffectPage::BumpMap, "Bump map"},
                                                            {EffectPage::Lens, "Lens"},
                                                            {EffectPage::Wave, "Wave"},
                                                            {EffectPage::Morph, "Morph filters"},
                                                            {EffectPage::FFT, "FFT"}};
        for (const auto& [page, title] : pages) {
            imageops::TEffectParams params;
            EffectPreviewDialog dialog(m_picture, params, page, nullptr);
            QCOMPARE(dialog.windowTitle(), QString("Previews"));
            // The tab widget holds only the requested page, so a count of 1 shows that no other
            // page is offered.
            auto* tabs = dialog.findChild<QTabWidget*>("PageControl1");
            QCOMPARE(tabs->count(), 1);
            QCOMPARE(tabs->tabText(0), QString(title));
            // No page squeezes the previews.
            dialog.show();
            // Waiting for the window to be exposed lets the layout give the source view its real
            // height before it is measured.
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // 160 pixels is the least height the source view may get on any page; the page title
            // is the failure message, so a failing page is named.
            QVERIFY2(dialog.findChild<preview::ImageViewWidget*>("SourceView")->height() >= 160, title);
        }
    }

    // While the automatic flag is on, the light starts in the middle, reaching half the
    // larger side; with it off, at the record's place. Cancel keeps the record.
    void bumpMapPlacement() {
        imageops::TEffectParams params;
        // The default record has the automatic flag on, as checked below, so the expected
        // placement follows from the 100 × 60 picture: left 100/2 = 50, top 60/2 = 30, width and
        // height max(100, 60)/2 = 50.
        EffectPreviewDialog automatic(m_picture, params, EffectPage::BumpMap, nullptr);
        imageops::TEffectParams shown = params;
        // WriteBack goes into a copy, so params still holds what was passed in, and the last check
        // shows that the dialog wrote nothing to it on its own.
        automatic.WriteBack(shown);
        QCOMPARE(shown.bumpMapLeft, 50);
        QCOMPARE(shown.bumpMapTop, 30);
        QCOMPARE(shown.bumpMapWidth, 50);
        QCOMPARE(shown.bumpMapHeight, 50);
        QVERIFY(shown.bumpMapAuto);
        QCOMPARE(params.bumpMapLeft, 0);  // nothing written before OK

        params.bumpMapAuto = false;
        params.bumpMapLeft = 7;
        EffectPreviewDialog manual(m_picture, params, EffectPage::BumpMap, nullptr);
        QCOMPARE(manual.findChild<QSpinBox*>("BumpLeft")->value(), 7);
        // BumpWidth shows the record's 150, not the 50 that the automatic placement would compute.
        QCOMPARE(manual.findChild<QSpinBox*>("BumpWidth")->value(), 150);
        manual.findChild<QSpinBox*>("SourceQuantity")->setValue(40);
        // The small picture is previewed at its own size: the result is the operation's.
        imageops::TImageBuffer expected = m_picture;
        // The arguments repeat the dialog's state: left 7 and width 150 from the record, and the
        // 40 just set in SourceQuantity.
        imageops::BumpMapping(expected, 7, 0, 150, 150, 40, {255, 255, 255});
        // At 100 × 60 the picture is not reduced, so the preview must match the direct operation
        // pixel for pixel.
        QVERIFY_SAME_IMAGE(manual.Result(), expected);
    }

    void lensRefractionField() {
        imageops::TEffectParams params;
        params.lensAuto = false;
        EffectPreviewDialog dialog(m_picture, params, EffectPage::Lens, nullptr);
        auto* refraction = dialog.findChild<QDoubleSpinBox*>("Refraction");
        QCOMPARE(refraction->text(), QString("1.7"));
        refraction->setValue(3.5);
        // WriteBack copies the spin box's value into lensRef unchanged.
        dialog.WriteBack(params);
        QCOMPARE(params.lensRef, 3.5);
    }

    void userFilterKernelFilesAndPresets() {
        QTemporaryDir dir;
        // Because the entries are 1 to 9 and the divisor is 45, the loaded values can be told
        // apart: Kernel02 must then show 3, the kernel's row 0, column 2.
        const imageops::TConvKernel kernel{{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}, 45};
        const QString good = dir.filePath("good.flt");
        imageops::SaveKernelFile(good.toStdString(), kernel);
        const QString bad = dir.filePath("bad.flt");
        // The bytes written here are not a header that LoadKernelFile accepts, so loading this
        // file must leave the dialog's fields as they are.
        std::ofstream(bad.toStdString(), std::ios::binary) << std::string(43, '\2');

        imageops::TEffectParams params;
        EffectPreviewDialog dialog(m_picture, params, EffectPage::UserFilter, nullptr);
        QCOMPARE(dialog.findChild<QSpinBox*>("Kernel11")->value(), 1);
        m_prompter.openFile = good;
        dialog.findChild<QPushButton*>("LoadKernelButton")->click();
        // requests records each prompt's title and filter, so the test can check what the user
        // would be shown.
        QCOMPARE(m_prompter.requests.back().title, QString("Load filter"));
        QCOMPARE(m_prompter.requests.back().filter, QString("Filter (*.flt)"));
        QCOMPARE(dialog.findChild<QSpinBox*>("Kernel02")->value(), 3);
        QCOMPARE(dialog.findChild<QSpinBox*>("Divisor")->value(), 45);
        m_prompter.openFile = bad;  // another header: the kernel stays
        dialog.findChild<QPushButton*>("LoadKernelButton")->click();
        QCOMPARE(dialog.findChild<QSpinBox*>("Divisor")->value(), 45);

        const QString saved = dir.filePath("saved.flt");
        m_prompter.saveFile = saved;
        // After the refused load, the fields still hold the kernel from good.flt, so the saved
        // file must read back equal to that kernel.
        dialog.findChild<QPushButton*>("SaveKernelButton")->click();
        QCOMPARE(m_prompter.requests.back().title, QString("Save filter"));
        imageops::TConvKernel read;
        QVERIFY(imageops::LoadKernelFile(saved.toStdString(), read));
        QVERIFY(read == kernel);

        // The list rows follow the order of kPresetKernels, so row 3 selects the table's fourth
        // preset.
        dialog.findChild<QListWidget*>("PresetKernels")->setCurrentRow(3);  // Emboss
        dialog.WriteBack(params);
        QVERIFY(params.userFilter == imageops::kPresetKernels[3].kernel);
        imageops::TImageBuffer expected = m_picture;
        imageops::ApplyFilter(expected, imageops::kPresetKernels[3].kernel);
        QVERIFY_SAME_IMAGE(dialog.Result(), expected);
        // No message box appeared, not even for the refused file.
        QVERIFY(m_prompter.messages.isEmpty());
    }

    // The chain applies nothing for these two pages, but their values are edited and kept.
    void morphAndFftKeepTheirValues() {
        imageops::TEffectParams params;
        // The FFT page's stored selection is set before either dialog is opened, so the test can
        // show that WriteBack leaves it alone until a rectangle is drawn.
        params.SetFftSelection("kept");
        {
            EffectPreviewDialog dialog(m_picture, params, EffectPage::Morph, nullptr);
            dialog.findChild<QComboBox*>("MorphFilter")->setCurrentIndex(3);
            dialog.findChild<QSpinBox*>("WindowSize")->setValue(9);
            // Morph index 3 and window size 9 are kept but not applied, so the preview equals the
            // input picture.
            QVERIFY_SAME_IMAGE(dialog.Result(), m_picture);
            dialog.WriteBack(params);
            QCOMPARE(params.morphFilter, 3);
            QCOMPARE(params.morphWinSize, 9);
        }
        {
            EffectPreviewDialog dialog(m_picture, params, EffectPage::FFT, nullptr);
            dialog.findChild<QCheckBox*>("GrayScale")->setChecked(false);
            dialog.WriteBack(params);
            QVERIFY(!params.fftGrayscale);
            QCOMPARE(params.FftSelection(), std::string("kept"));  // bounds unchanged
            // Setting a rectangle replaces the stored selection string. The arguments run left
            // first and bottom last, so FftLeft becomes 10 and FftBottom becomes 40.
            dialog.findChild<filters::MagnitudeView*>("FrequencyView")->SetSelection(10, 20, 30, 40);
            dialog.WriteBack(params);
            QCOMPARE(params.FftLeft(), 10);
            QCOMPARE(params.FftBottom(), 40);
            QVERIFY(params.FftSelection().empty());
            // After Clear Selection, WriteBack stores -1 as the left bound.
            dialog.findChild<QPushButton*>("ClearSelectionButton")->click();
            dialog.WriteBack(params);
            QCOMPARE(params.FftLeft(), -1);
        }
    }

    // A large picture is previewed on a reduced copy with distances scaled to match.
    void largePicturesPreviewReduced() {
        // The 1200 × 600 picture is previewed at 480 × 240, which is 0.4 of each side.
        const imageops::TImageBuffer large = testing_support::Noise(1200, 600, 7);
        imageops::TEffectParams params;
        EffectPreviewDialog dialog(large, params, EffectPage::Wave, nullptr);
        QCOMPARE(dialog.Result().Width(), 480);
        QCOMPARE(dialog.Result().Height(), 240);
        dialog.findChild<QSpinBox*>("Amplitude")->setValue(25);
        // The amplitude is stored as typed (25), whatever scaling the reduced preview uses.
        dialog.WriteBack(params);
        QCOMPARE(params.waveAmplitude, 25);
    }

private:
    ScriptedPrompter m_prompter;
    // The picture is 100 × 60 noise, small enough to be previewed at its own size.
    imageops::TImageBuffer m_picture = testing_support::Noise(100, 60, 7);
};

QTEST_MAIN(EffectPreviewDialogTest)
#include "effect_preview_dialog_test.moc"
