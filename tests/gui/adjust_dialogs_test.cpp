/*
 * Qt Test cases for the filter adjustment dialogs. These share the AdjustDialog layout of before
 * and after panes and numbered rows of slider, caption and edit field. Each test drives a dialog
 * through Open, typing into fields, moving sliders or clicking buttons. It then compares the after
 * pane with the same imageops call applied to the expected input. Brightness and blur preview on
 * the picture resampled to kPaneWidth, while gamma, hue, colour and sharpen work on the picture
 * itself up to kFullPreviewSide. init installs a ScriptedPrompter and a noise picture before each
 * test and cleanup removes them, so tests can also check that no message box appeared.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QtTest>

#include "dialog_test_support.h"
#include "filters/ui/blur_form.h"
#include "filters/ui/brightness_form.h"
#include "filters/ui/color_form.h"
#include "filters/ui/gamma_form.h"
#include "filters/ui/hue_form.h"
#include "filters/ui/rotate_form.h"
#include "filters/ui/sharpen_form.h"
#include "imageops/blur.h"
#include "imageops/colour.h"
#include "imageops/colour_math.h"
#include "imageops/geometry.h"
#include "preview/ui/image_view_widget.h"
#include "scripted_prompter.h"

using imageops::TImageBuffer;

namespace {

// The before pane of the reduced-preview dialogs: the picture resampled to the pane width.
TImageBuffer Reduced(const TImageBuffer& image) {
    // Resamples a copy, leaving the caller's picture unchanged. Expected panes are built with this
    // same filter, which lets the after pane be compared exactly.
    TImageBuffer copy = image;
    imageops::Resample(copy, filters::kPaneWidth, -1, imageops::TResampleFilter::rfLanczos3);
    return copy;
}

// Takes the image by value and applies one amount to all three channels, as a single brightness
// value does.
TImageBuffer Brightened(TImageBuffer image, int v) {
    imageops::AdjustRGB(image, v, v, v);
    return image;
}

}  // namespace

class AdjustDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        base::SetPrompter(&m_prompter);
        // Rebuilt before each test, so no test sees another test's changes.
        m_picture = testing_support::Noise(600, 400, 7);
    }
    void cleanup() {
        base::SetPrompter(nullptr);
        // Clearing the recorded messages keeps each test's no-message check independent of earlier
        // tests.
        m_prompter.messages.clear();
    }

    // Checks every dialog right after construction: its title, fixed size, pane width and, for
    // each row, the caption, the slider range, the slider position and the field text. The field
    // need not agree with the slider at this point; blur's slider starts at 10 while its field
    // reads 0.
    void everyMemberHasItsTitleRowsAndRanges() {
        struct Row {
            const char* caption;
            int minimum, maximum, position;
            const char* text;
        };
        struct Case {
            std::function<filters::AdjustDialog*()> make;
            const char* title;
            QSize size;
            std::vector<Row> rows;
        };
        const Case cases[] = {
            {[] { return new filters::TBrightnessForm(nullptr); },
             "Brightness Settings",
             {632, 453},
             {{"Brightness:", -100, 100, 0, "0"}}},
            {[] { return new filters::TBlurForm(nullptr); }, "Blur Settings", {632, 453}, {{"Blur:", 0, 100, 10, "0"}}},
            {[] { return new filters::TRotateForm(nullptr); },
             "Rotate Settings",
             {632, 453},
             {{"Rotate", -180, 180, 0, "0"}}},
            {[] { return new filters::THueForm(nullptr); },
             "Hue/Saturation Settings",
             {640, 480},
             {{"Hue:", -100, 100, 0, "0"}, {"Saturation:", -100, 100, 0, "0"}, {"Lightness:", -100, 100, 0, "0"}}},
            {[] { return new filters::TGammaForm(nullptr); },
             "Gamma Settings",
             {632, 453},
             {{"Gamma Correction:", 1, 100, 10, "0"}}},
            {[] { return new filters::TSharpenForm(nullptr); },
             "Sharpen Settings",
             {632, 453},
             {{"Intensity:", 0, 50, 1, "1"}, {"Neighbourhood:", 0, 10, 4, "1"}}},
        };
        for (const Case& c : cases) {
            // The dialog has no parent, so the unique_ptr owns it, and each case's window is
            // destroyed before the next case.
            std::unique_ptr<filters::AdjustDialog> dialog(c.make());
            QCOMPARE(dialog->windowTitle(), QString(c.title));
            QCOMPARE(dialog->size(), c.size);
            QCOMPARE(dialog->BeforeView().width(), filters::kPaneWidth);
            for (std::size_t i = 0; i < c.rows.size(); ++i) {
                const int row = static_cast<int>(i);
                QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("RowLabel%1").arg(row + 1))->text(),
                         QString(c.rows[i].caption));
                QCOMPARE(dialog->TrackBar(row)->objectName(), QStringLiteral("TrackBar%1").arg(row + 1));
                QCOMPARE(dialog->TrackBar(row)->minimum(), c.rows[i].minimum);
                QCOMPARE(dialog->TrackBar(row)->maximum(), c.rows[i].maximum);
                QCOMPARE(dialog->Position(row), c.rows[i].position);
                QCOMPARE(dialog->Edit(row)->text(), QString(c.rows[i].text));
            }
            // With no auto-default button, pressing Enter while typing in a field presses no
            // button.
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) QVERIFY(!button->autoDefault());
            // The sliders line up whatever their captions' widths, so their zero points do.
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            // Each later slider's geometry must equal the first slider's geometry shifted only
            // vertically, so left edge and width match across rows.
            for (int row = 1; row < static_cast<int>(c.rows.size()); ++row)
                QCOMPARE(dialog->TrackBar(row)->geometry(),
                         dialog->TrackBar(0)->geometry().translated(
                             0, dialog->TrackBar(row)->y() - dialog->TrackBar(0)->y()));
        }
    }

    // Opened at 0 the field already reads "0", so no preview runs: the after pane keeps the
    // full, unfiltered copy. The same holds for blur 0, whose fresh slider stands at 10.
    void openingAtZeroRunsNoPreview() {
        filters::TBrightnessForm brightness(nullptr);
        brightness.Open(m_picture, 0);
        QVERIFY_SAME_IMAGE(brightness.AfterView().Image(), m_picture);
        QCOMPARE(brightness.BeforeView().Image().Width(), filters::kPaneWidth);

        // Blur opened at 0 must move its slider from 10 to 0 and still run no preview.
        filters::TBlurForm blur(nullptr);
        blur.Open(m_picture, 0);
        QCOMPARE(blur.Position(0), 0);
        QCOMPARE(blur.Edit(0)->text(), QString("0"));
        QVERIFY_SAME_IMAGE(blur.AfterView().Image(), m_picture);

        // A non-zero starting value does run a preview, on the reduced copy, and the dialog keeps
        // that value.
        filters::TBrightnessForm opened(nullptr);
        opened.Open(m_picture, -30);
        QVERIFY_SAME_IMAGE(opened.AfterView().Image(), Brightened(Reduced(m_picture), -30));
        QCOMPARE(opened.Brightness(), -30);
    }

    // A typed value beyond the range moves the slider to its end and the field follows, so
    // the preview shows what OK stores, also when the slider already stood at the end.
    void brightnessTypedBeyondTheRange() {
        filters::TBrightnessForm dialog(nullptr);
        dialog.Open(m_picture, 20);
        // Built once: both typed values must clamp to 100 and give this same pane.
        const TImageBuffer plus100 = Brightened(Reduced(m_picture), 100);
        for (const char* typed : {"150", "1000"}) {
            TypeInto(dialog.Edit(0), typed);
            QCOMPARE(dialog.Brightness(), 100);
            QCOMPARE(dialog.Edit(0)->text(), QString("100"));
            const std::string difference = testing_support::ImageDifference(dialog.AfterView().Image(), plus100);
            QVERIFY2(difference.empty(), (typed + (": " + difference)).c_str());
        }
        // Clamping is silent; no message box was shown.
        QVERIFY(m_prompter.messages.isEmpty());
    }

    // A lone minus sign fails both the preview and the key release: the field turns red with
    // the conversion message, nothing else changes and no box interrupts the typing.
    void textThatDoesNotConvertMarksTheField() {
        filters::TBrightnessForm dialog(nullptr);
        dialog.Open(m_picture, 20);
        // A copy of the pane taken before typing, so the test can show that the failed input
        // leaves it untouched.
        const TImageBuffer shown = dialog.AfterView().Image();
        TypeInto(dialog.Edit(0), "-");
        QCOMPARE(dialog.Edit(0)->toolTip(), QString("'-' is not a valid integer value"));
        QVERIFY(!dialog.Edit(0)->styleSheet().isEmpty());
        QCOMPARE(dialog.Brightness(), 20);
        QVERIFY_SAME_IMAGE(dialog.AfterView().Image(), shown);
        // Completing "-5" clears the red mark and the tooltip and previews brightness -5.
        QTest::keyClicks(dialog.Edit(0), "5");
        QCOMPARE(dialog.Brightness(), -5);
        QVERIFY(dialog.Edit(0)->toolTip().isEmpty());
        QVERIFY(dialog.Edit(0)->styleSheet().isEmpty());
        QVERIFY_SAME_IMAGE(dialog.AfterView().Image(), Brightened(Reduced(m_picture), -5));

        filters::TBlurForm blur(nullptr);
        blur.Open(m_picture, 0);
        TypeInto(blur.Edit(0), "x");
        // The blur field is parsed as a floating-point value, so the message names that type.
        QCOMPARE(blur.Edit(0)->toolTip(), QString("'x' is not a valid floating point value"));
        QVERIFY(m_prompter.messages.isEmpty());
    }

    // The field is read as a decimal for the preview and truncated to tenths for the slider.
    void blurTenths() {
        filters::TBlurForm dialog(nullptr);
        dialog.Open(m_picture, 0);
        dialog.Edit(0)->setText("1.55");  // pasted
        // The dialog reads the new text when the key is released, not when the text is set.
        QTest::keyRelease(dialog.Edit(0), Qt::Key_V);
        // 1.55 × 10, truncated, gives slider 15. The field is rewritten as 1.5, and the preview
        // uses a blur of 1.5.
        QCOMPARE(dialog.Blur(), 15);
        QCOMPARE(dialog.Edit(0)->text(), QString("1.5"));
        TImageBuffer expected = Reduced(m_picture);
        imageops::Blur(expected, 1.5);
        QVERIFY_SAME_IMAGE(dialog.AfterView().Image(), expected);
        // 2.3 × 10 is 22.999… in binary: still 23.
        TypeInto(dialog.Edit(0), "2.3");
        QCOMPARE(dialog.Blur(), 23);
        // Moving the slider writes the value back in tenths, so 7 reads 0.7.
        dialog.TrackBar(0)->setValue(7);
        QCOMPARE(dialog.Edit(0)->text(), QString("0.7"));
    }

    // The final 5 of "1.5" previews before the slider moves; the slider's move must still
    // bring the preview to gamma 1.5, since the text it writes back is the same.
    void gammaFollowsTheSliderWhenTheTextStaysTheSame() {
        filters::TGammaForm dialog(nullptr);
        // The three booleans switch red, green and blue on. Slider 10 means gamma 1.0, so the
        // field reads "1" and the picture is unchanged.
        dialog.Open(m_picture, 10, true, true, true);
        QCOMPARE(dialog.Edit(0)->text(), QString("1"));
        QVERIFY_SAME_IMAGE(dialog.AfterView().Image(), m_picture);
        dialog.Edit(0)->setFocus();
        // Moves the cursor to the end without selecting, so the typed characters are appended to
        // "1".
        dialog.Edit(0)->end(false);
        QTest::keyClicks(dialog.Edit(0), ".5");
        QCOMPARE(dialog.Gamma(), 15);
        QCOMPARE(dialog.Edit(0)->text(), QString("1.5"));
        // Gamma is a full-size dialog, so the expected image is built from the unreduced picture.
        TImageBuffer expected = m_picture;
        imageops::GammaCorrect(expected, 1.5, imageops::kAllChannels);
        QVERIFY_SAME_IMAGE(dialog.AfterView().Image(), expected);
    }

    void gammaChannelsAndReset() {
        filters::TGammaForm dialog(nullptr);
        dialog.Open(m_picture, 25, true, false, true);
        TImageBuffer expected = m_picture;
        imageops::GammaCorrect(expected, 2.5, imageops::chRed | imageops::chBlue);
        QVERIFY_SAME_IMAGE(dialog.AfterView().Image(), expected);
        // Green was opened off, so unchecking the first and third boxes leaves no channel
        // selected.
        for (const char* name : {"CheckBox1", "CheckBox3"}) dialog.findChild<QCheckBox*>(name)->setChecked(false);
        QVERIFY(!dialog.Red() && !dialog.Green() && !dialog.Blue());
        QVERIFY_SAME_IMAGE(dialog.AfterView().Image(), m_picture);  // no channel: nothing changes

        // Button3 resets gamma to 10, which is 1.0, and checks all three channels again.
        dialog.findChild<QPushButton*>("Button3")->click();
        QCOMPARE(dialog.Gamma(), 10);
        QVERIFY(dialog.Red() && dialog.Green() && dialog.Blue());
        QCOMPARE(dialog.Edit(0)->text(), QString("1"));
    }

    void sharpenResetAndNeighbourhoodField() {
        filters::TSharpenForm dialog(nullptr);
        // Both values go straight to their sliders.
        dialog.Open(m_picture, 5, 7);
        QCOMPARE(dialog.Intensity(), 5);
        QCOMPARE(dialog.Neighbourhood(), 7);
        TypeInto(dialog.Edit(1), "3");  // moves its slider like the other fields
        QCOMPARE(dialog.Neighbourhood(), 3);
        // Reset puts both sliders and both fields at 0, not at the construction positions of 1 and
        // 4.
        dialog.findChild<QPushButton*>("Button3")->click();
        QCOMPARE(dialog.Intensity(), 0);
        QCOMPARE(dialog.Neighbourhood(), 0);
        QCOMPARE(dialog.Edit(0)->text(), QString("0"));
        QCOMPARE(dialog.Edit(1)->text(), QString("0"));
    }

    // A typed angle moves the slider, so OK stores it; the preview is the rotated, enlarged
    // picture with the corners in the pane's background colour.
    void rotateTypedAngle() {
        const TImageBuffer small = testing_support::Noise(40, 30, 7);
        filters::TRotateForm dialog(nullptr);
        // At angle 0 the after pane shows the picture unchanged.
        dialog.Open(small, 0);
        QVERIFY_SAME_IMAGE(dialog.AfterView().Image(), small);
        TypeInto(dialog.Edit(0), "30");
        QCOMPARE(dialog.Rotate(), 30);
        const TImageBuffer& rotated = dialog.AfterView().Image();
        // A 30-degree turn enlarges the bounding box in both directions. The top-left pixel lies
        // outside the turned picture, so it carries the fill colour.
        QVERIFY(rotated.Width() > small.Width() && rotated.Height() > small.Height());
        const imageops::TRGB corner = rotated.RgbLine(0)[0];
        const imageops::TRGB face = imageops::ColorToRGB(imageops::clBtnFace);
        QCOMPARE(QColor(corner.r, corner.g, corner.b), QColor(face.r, face.g, face.b));
    }

    // A 6000 x 4000 photo turned by any angle is shown whole in the after pane, without a
    // scroll bar, and the dialog keeps its size.
    void rotatedLargePictureFitsThePane() {
        filters::TRotateForm dialog(nullptr);
        // One dialog is reused for every angle, so its size must stay the same through all the
        // angles.
        dialog.Open(testing_support::Solid(6000, 4000, {90, 120, 150}), 0);
        dialog.show();
        const QSize size = dialog.size();
        for (const char* angle : {"0", "30", "-45", "90", "180"}) {
            TypeInto(dialog.Edit(0), angle);
            // Lets pending layout and resize events run before the scroll bars and the viewport
            // are read.
            QCoreApplication::processEvents();
            preview::ImageViewWidget& after = dialog.AfterView();
            QVERIFY2(!after.horizontalScrollBar()->isVisible() && after.horizontalScrollBar()->maximum() == 0, angle);
            QVERIFY2(!after.verticalScrollBar()->isVisible() && after.verticalScrollBar()->maximum() == 0, angle);
            // Zoom is a percentage, so the displayed size is the image size × zoom / 100. Half a
            // pixel of slack allows for rounding.
            const double shownWidth = after.Image().Width() * after.Zoom() / 100;
            const double shownHeight = after.Image().Height() * after.Zoom() / 100;
            QVERIFY2(shownWidth <= after.viewport()->width() + 0.5 && shownHeight <= after.viewport()->height() + 0.5,
                     angle);
            QCOMPARE(dialog.size(), size);
        }
    }

    // Any of the three fields recomputes the preview from all three.
    void threeFieldsPreviewTogether() {
        filters::TColorForm colour(nullptr);
        colour.Open(m_picture, 10, 0, 0);
        // Editing only the second field must still apply the 10 and the 0 held by the other two
        // fields.
        TypeInto(colour.Edit(1), "-20");
        TImageBuffer expected = m_picture;
        imageops::AdjustRGB(expected, 10, -20, 0);
        QVERIFY_SAME_IMAGE(colour.AfterView().Image(), expected);
        QCOMPARE(colour.Position(1), -20);

        filters::THueForm hue(nullptr);
        hue.Open(m_picture, 0, 30, 0);
        TypeInto(hue.Edit(2), "15");
        expected = m_picture;
        imageops::AdjustHSL(expected, 0, 30, 15);
        QVERIFY_SAME_IMAGE(hue.AfterView().Image(), expected);
    }

    // Beyond kFullPreviewSide the full-size members work on a copy reduced to it once.
    void largePicturesPreviewOnAReducedCopy() {
        // The longer side is reduced to kFullPreviewSide with the aspect ratio kept. 1500 by 500
        // gives a height of 400, and 300 by 1800 gives a width of 200, which both hold only if
        // kFullPreviewSide is 1200.
        filters::THueForm dialog(nullptr);
        const TImageBuffer wide = testing_support::Noise(1500, 500, 7);
        dialog.Open(wide, 10, 0, 0);
        QCOMPARE(dialog.BeforeView().Image().Width(), filters::kFullPreviewSide);
        QCOMPARE(dialog.BeforeView().Image().Height(), 400);
        QCOMPARE(dialog.AfterView().Image().Width(), filters::kFullPreviewSide);
        filters::TSharpenForm tall(nullptr);
        tall.Open(testing_support::Noise(300, 1800, 7), 1, 1);
        QCOMPARE(tall.BeforeView().Image().Height(), filters::kFullPreviewSide);
        QCOMPARE(tall.BeforeView().Image().Width(), 200);
    }

private:
    // Captures message boxes instead of showing them; init installs it.
    ScriptedPrompter m_prompter;
    TImageBuffer m_picture;
};

QTEST_MAIN(AdjustDialogsTest)
#include "adjust_dialogs_test.moc"
