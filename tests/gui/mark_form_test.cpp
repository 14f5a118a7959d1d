/*
 * Drives the watermark settings form through its named child widgets and checks that the controls,
 * the shared WatermarkSettings object and the rendered preview stay in step. Each test builds a
 * fresh settings object from the raster's font families and a form bound to those settings and the
 * raster. A scripted prompter is installed first and removed last, so colour, font and file
 * choices come from the test rather than a real dialog. Settings files go into one temporary
 * folder under numbered names, so no test overwrites another's file. Every check finds controls by
 * object name, so renaming a control breaks these tests.
 */
#include "filters/ui/mark_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QtTest>
#include <fstream>

#include "app/startup.h"
#include "dialog_test_support.h"
#include "filters/qt_text_raster.h"
#include "filters/ui/colour_swatch.h"
#include "filters/watermark_picture.h"
#include "filters/watermark_render.h"
#include "filters/watermark_settings.h"
#include "imageops/colour_math.h"
#include "scripted_prompter.h"

class MarkFormTest : public QObject {
    Q_OBJECT
private slots:
    // Order matters: the prompter is set before the form exists so any prompt raised while
    // building goes to the script, and the settings must exist first because the form keeps a
    // reference to them.
    void init() {
        base::SetPrompter(&m_prompter);
        m_settings = std::make_unique<filters::WatermarkSettings>(m_raster.Families());
        m_form = std::make_unique<filters::TMarkForm>(*m_settings, m_raster);
    }
    // The form goes first because it refers to the settings, and the prompter is unhooked only
    // after both are gone.
    void cleanup() {
        m_form.reset();
        m_settings.reset();
        base::SetPrompter(nullptr);
    }

    // A new form mirrors each slider in its field (TrackBar1 100 in Edit2, TrackBar4 50 in Edit5),
    // lists every font name from the settings, and has no face selected yet (index -1).
    void freshWindow() {
        QCOMPARE(m_form->windowTitle(), QString("Water Mark"));
        QCOMPARE(m_form->size(), QSize(768, 466));
        QCOMPARE(Slider("TrackBar1")->value(), 100);
        QCOMPARE(Field("Edit2")->text(), QString("100"));  // each field shows its slider
        QCOMPARE(Slider("TrackBar4")->value(), 50);
        QCOMPARE(Field("Edit5")->text(), QString("50"));
        QCOMPARE(Field("Edit7")->text(), QString("15"));
        QVERIFY(m_form->findChild<QAbstractButton*>("SpeedButton10")->isChecked());
        QVERIFY(m_form->findChild<QAbstractButton*>("RadioButton1")->isChecked());
        QCOMPARE(m_form->findChild<QComboBox*>("FontName")->count(), int(m_settings->FontNames().size()));
        QCOMPARE(m_form->findChild<QComboBox*>("FontName")->currentIndex(), -1);
        QVERIFY(!m_form->findChild<QCheckBox*>("CheckBox1")->isVisible());
    }

    // What a settings file holds shows in the controls: a field beside a slider shows the
    // slider's (clamped) value, a border size that is no number shows as read and is marked.
    void loadShowsTheFileRules() {
        // Centre placement and centre alignment are set before loading, so the test can see the
        // load replace the placement (Position=0 gives SpeedButton10) and leave the alignment
        // (FontAlign=0).
        m_form->findChild<QAbstractButton*>("SpeedButton14")->click();  // centre
        m_form->findChild<QAbstractButton*>("CenterAlign")->click();
        // Values chosen to hit each rule: FontStyle=5 shows as bold and underline without italic,
        // Size=999 is beyond the slider's range, Image Enabled=0 unchecks CheckBox6, and
        // BorderSize=abc is not a number.
        const std::filesystem::path file = WriteIni(
            "[Position]\nPosition=0\nSingle=1\nX=7\nY=-3\n[Text]\nEnabled=1\nText=Hi\nFontSize=12\nFontStyle=5\n"
            "FontAlign=0\nOpacity=70\n[Image]\nEnabled=0\nSize=999\nOpacity=40\n[Frame]\nEnabled=1\nBorderSize=abc\n"
            "Opacity=30\n");
        m_form->LoadSettings(file);
        QVERIFY(m_form->findChild<QAbstractButton*>("SpeedButton10")->isChecked());
        QVERIFY(m_form->findChild<QAbstractButton*>("BoldButton")->isChecked());
        QVERIFY(!m_form->findChild<QAbstractButton*>("ItalicButton")->isChecked());
        QVERIFY(m_form->findChild<QAbstractButton*>("UnderlineButton")->isChecked());
        QVERIFY(m_form->findChild<QAbstractButton*>("CenterAlign")->isChecked());  // 0 changes nothing
        QCOMPARE(m_form->findChild<QPlainTextEdit*>("Memo1")->toPlainText(), QString("Hi"));
        QCOMPARE(Field("Edit7")->text(), QString("7"));
        QCOMPARE(Field("Edit8")->text(), QString("-3"));
        QCOMPARE(Field("FontSize")->text(), QString("12"));
        // 999 is clamped to 300, the slider's maximum, and Edit4 shows the slider's 300 rather
        // than the file's value.
        QCOMPARE(Slider("TrackBar3")->value(), 300);
        QCOMPARE(Field("Edit4")->text(), QString("300"));
        // Each opacity goes to its own field: Image 40 to Edit3, Frame 30 to Edit5, Text 70 to
        // Edit2.
        QCOMPARE(Field("Edit3")->text(), QString("40"));
        QCOMPARE(Field("Edit5")->text(), QString("30"));
        QCOMPARE(Field("Edit2")->text(), QString("70"));
        QCOMPARE(Field("Edit9")->text(), QString("abc"));
        // The bad border size stays in the field as read, and the tooltip carries the parse error
        // instead of a message box.
        QCOMPARE(Field("Edit9")->toolTip(), QString("'abc' is not a valid integer value"));
        QVERIFY(!m_form->findChild<QCheckBox*>("CheckBox6")->isChecked());

        // No watermark section at all: tile placement and the text "0".
        m_form->LoadSettings(WriteIni("[Config]\nFilterCount=0\n"));
        QVERIFY(m_form->findChild<QAbstractButton*>("RadioButton2")->isChecked());
        QCOMPARE(m_form->findChild<QPlainTextEdit*>("Memo1")->toPlainText(), QString("0"));
        // Without an image section the size falls back to 10.
        QCOMPARE(Field("Edit4")->text(), QString("10"));
    }

    // Sync runs both ways: the slider sets the field and imageSize, and text typed as a valid
    // number sets the slider and imageSize.
    void sliderAndFieldStayEqual() {
        Slider("TrackBar3")->setValue(120);
        QCOMPARE(Field("Edit4")->text(), QString("120"));
        QCOMPARE(m_settings->imageSize, 120);
        TypeInto(Field("Edit4"), "250");
        QCOMPARE(Slider("TrackBar3")->value(), 250);
        QCOMPARE(m_settings->imageSize, 250);
        // Text that is not a number leaves the slider at 250 and sets a tooltip on the field.
        TypeInto(Field("Edit4"), "x");  // not a number: the slider stays
        QCOMPARE(Slider("TrackBar3")->value(), 250);
        QVERIFY(!Field("Edit4")->toolTip().isEmpty());
        Field("Edit4")->setText("301");  // pasted, beyond the range: the slider stays
        QCOMPARE(Slider("TrackBar3")->value(), 250);
    }

    // The controls are the settings: Cancel keeps a changed text, only Reset goes back.
    void cancelKeepsResetRestores() {
        // ShowSettings pushes "Saved" into the controls before SaveSettings, so the saved file
        // holds that text.
        const std::filesystem::path file = m_dir.filePath("saved.Config").toStdString();
        m_settings->text = "Saved";
        m_form->ShowSettings();
        m_form->SaveSettings(file);
        // WhenModal runs once exec shows the form: it edits the text and frame opacity, then
        // clicks Button2, which ends exec as Rejected.
        WhenModal([](QDialog& dialog) {
            dialog.findChild<QPlainTextEdit*>("Memo1")->setPlainText("Changed");
            dialog.findChild<QSlider*>("TrackBar4")->setValue(80);
            dialog.findChild<QPushButton*>("Button2")->click();
        });
        QCOMPARE(m_form->exec(), int(QDialog::Rejected));
        // Although the dialog was rejected, the settings hold the edits, because the controls
        // write straight into the settings object.
        QCOMPARE(m_settings->text, std::string("Changed"));
        QCOMPARE(m_settings->frameOpacity, 80);

        // Button3 brings back the values saved above: the text "Saved" and the frame opacity 50
        // shown in Edit5.
        m_form->findChild<QPushButton*>("Button3")->click();
        QCOMPARE(m_settings->text, std::string("Saved"));
        QCOMPARE(m_form->findChild<QPlainTextEdit*>("Memo1")->toPlainText(), QString("Saved"));
        QCOMPARE(Field("Edit5")->text(), QString("50"));
    }

    // Unchecking a group's box hides the group's controls but not the box, and keeps them.
    void enableBoxesHideTheirGroups() {
        // The form must be shown and exposed; otherwise every child reports isVisible false and
        // the hide checks below would prove nothing.
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        auto* image = m_form->findChild<QCheckBox*>("CheckBox6");
        image->setChecked(true);
        QVERIFY(Field("Edit1")->isVisible());
        // The opacity is set while the group is showing, to prove that hiding the group keeps the
        // value: imageOpacity is still 33 afterwards.
        Slider("TrackBar2")->setValue(33);
        image->setChecked(false);
        QVERIFY(!Field("Edit1")->isVisible());
        QVERIFY(!Slider("TrackBar2")->isVisible());
        QVERIFY(image->isVisible());
        QVERIFY(!m_settings->imageEnabled);
        QCOMPARE(m_settings->imageOpacity, 33);
    }

    void colourAndFontDialogs() {
        auto* swatch = m_form->findChild<filters::ColourSwatch*>("ColorSelect");
        // The scripted colour stands in for the user's pick; the swatch converts it into the
        // settings' colour form.
        m_prompter.colour = QColor(10, 20, 30);
        swatch->Clicked();
        QCOMPARE(m_settings->fontColor, imageops::RGBToColor(10, 20, 30));
        // With no colour scripted, the prompter acts as a cancelled dialog, so borderColor keeps
        // its default clBtnFace.
        m_prompter.colour.reset();
        m_form->findChild<filters::ColourSwatch*>("Panel5")->Clicked();  // cancelled
        QCOMPARE(m_settings->borderColor, imageops::clBtnFace);

        QVERIFY(!m_settings->FontNames().empty());
        // The last listed face is used so the choice is one the settings know.
        const QString face = QString::fromStdString(m_settings->FontNames().back());
        m_prompter.font = base::FontChoice{face, 18, true, false, true, QColor(200, 0, 0)};
        m_form->findChild<QToolButton*>("ToolButton1")->click();
        // The font dialog opens with the text colour picked above, which shows the swatch change
        // reached the settings it reads.
        QCOMPARE(m_prompter.fontStarts.back().colour, QColor(10, 20, 30));
        QCOMPARE(m_settings->FontFace(), face.toStdString());
        // The size is stored as text, so 18 becomes "18".
        QCOMPARE(m_settings->fontSize, std::string("18"));
        QVERIFY(m_settings->bold && !m_settings->italic && m_settings->underline);
        QCOMPARE(m_settings->fontColor, imageops::RGBToColor(200, 0, 0));
        QVERIFY(m_form->findChild<QAbstractButton*>("UnderlineButton")->isChecked());
    }

    void openPictureAndPreview() {
        // A 30 by 20 half-transparent yellow mark, written to disk so the open button can load it
        // through the prompter's scripted path.
        QImage picture(30, 20, QImage::Format_ARGB32);
        picture.fill(QColor(255, 255, 0, 128));
        const QString path = m_dir.filePath("mark.png");
        QVERIFY(picture.save(path));
        m_prompter.openFile = path;
        m_form->findChild<QToolButton*>("SpeedButton19")->click();
        QCOMPARE(Field("Edit1")->text(), path);
        QCOMPARE(m_settings->Picture().Width(), 30);

        auto* preview = m_form->findChild<QLabel*>("Image1");
        m_form->findChild<QCheckBox*>("CheckBox6")->setChecked(true);
        // The preview is the 320 by 240 sample picture; (66, 127, 237) is its plain colour where
        // no mark lies.
        QCOMPARE(preview->pixmap().size(), QSize(320, 240));
        // The mark sits at the top-left corner, 15 pixels in: the sample's blue is mixed there.
        const QColor marked = preview->pixmap().toImage().pixelColor(20, 20);
        // With the default step of 15 the 30 by 20 mark covers x 15 to 44 and y 15 to 34, so (20,
        // 20) is inside it and (200, 200) is far outside.
        QVERIFY(marked != QColor(66, 127, 237));
        QCOMPARE(preview->pixmap().toImage().pixelColor(200, 200), QColor(66, 127, 237));

        // A step that is not a number keeps the last preview and marks the field.
        TypeInto(Field("Edit7"), "a");
        QCOMPARE(Field("Edit7")->toolTip(), QString("'a' is not a valid integer value"));
        QCOMPARE(preview->pixmap().toImage().pixelColor(20, 20), marked);
        // A bad step raises no message box; the tooltip is the only sign.
        QVERIFY(m_prompter.messages.isEmpty());
    }

    // A mark larger than the sample picture is shown whole, scaled into the preview box.
    void largeMarkIsScaledIntoThePreview() {
        // At 900 pixels wide the mark is far wider than the 320-pixel sample, so the rendered
        // picture must grow.
        QImage picture(900, 300, QImage::Format_ARGB32);
        picture.fill(QColor(255, 255, 0));
        m_prompter.openFile = m_dir.filePath("wide.png");
        QVERIFY(picture.save(m_prompter.openFile));
        m_form->findChild<QToolButton*>("SpeedButton19")->click();
        m_form->findChild<QCheckBox*>("CheckBox6")->setChecked(true);
        imageops::TImageBuffer rendered;
        // Rendering directly, outside the form, shows what the preview has to fit before it is
        // scaled.
        filters::RenderWatermark(*m_settings, filters::SamplePicture(), rendered, m_raster);
        QVERIFY(rendered.Width() > 320);  // the mark did grow the picture

        const QPixmap shown = m_form->findChild<QLabel*>("Image1")->pixmap();
        const QSize room = m_form->findChild<QScrollArea*>("ScrollBox1")->maximumViewportSize();
        // The shown pixmap fills the scroll area's viewport width exactly and stays within its
        // height, so the whole mark is visible.
        QCOMPARE(shown.width(), room.width());
        QVERIFY(shown.height() <= room.height());
    }

    // The bundled Default preset gives a fresh configuration folder a mark that shows: a text in
    // the bottom-right corner of the preview, in a face from a list without per-foundry repeats.
    void shippedDefaultDrawsAVisibleMark() {
        // Loading the bundled Default preset into a fresh configuration must give a text mark that
        // shows with no further setup.
        m_form->LoadSettings(app::BundledDataFolder({}) / "Filters" / "Default.Config");
        m_form->show();
        const QImage preview = m_form->findChild<QLabel*>("Image1")->pixmap().toImage();
        QCOMPARE(preview.size(), QSize(320, 240));
        int marked[2] = {0, 0};  // pixels off the sample colour in the top-left, bottom-right quarters
        for (int y = 0; y < preview.height(); ++y)
            for (int x = 0; x < preview.width(); ++x)
                if (preview.pixelColor(x, y) != QColor(66, 127, 237)) {
                    // 160 and 120 halve the 320 by 240 preview into quarters.
                    if (x < 160 && y < 120) ++marked[0];
                    if (x >= 160 && y >= 120) ++marked[1];
                }
        QCOMPARE(marked[0], 0);
        // More than 200 changed pixels are required in the bottom-right quarter; the count is
        // printed on failure.
        QVERIFY2(marked[1] > 200, qPrintable(QString::number(marked[1])));
        QVERIFY(!m_settings->FontFace().empty());

        auto* fonts = m_form->findChild<QComboBox*>("FontName");
        QSet<QString> names;
        for (int i = 0; i < fonts->count(); ++i) {
            // Names ending in ']' are the per-foundry repeats the list must leave out; a set as
            // large as the count proves there are no duplicates.
            QVERIFY2(!fonts->itemText(i).endsWith(']'), qPrintable(fonts->itemText(i)));
            names.insert(fonts->itemText(i));
        }
        QCOMPARE(names.size(), fonts->count());
        QVERIFY(m_prompter.messages.isEmpty());
    }

private:
    QSlider* Slider(const char* name) const { return m_form->findChild<QSlider*>(name); }
    QLineEdit* Field(const char* name) const { return m_form->findChild<QLineEdit*>(name); }
    // Each call numbers its file (settings1.Config, settings2.Config, ...) so files from earlier
    // loads stay intact.
    std::filesystem::path WriteIni(const char* text) {
        const std::filesystem::path file = m_dir.filePath(QString("settings%1.Config").arg(++m_files)).toStdString();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before LoadSettings reads it.
        std::ofstream(file) << text;
        return file;
    }

    ScriptedPrompter m_prompter;
    filters::QtTextRaster m_raster;
    // Members are destroyed in reverse order, so a form still alive at the end goes before the
    // settings and raster it refers to, and the prompter last.
    std::unique_ptr<filters::WatermarkSettings> m_settings;
    std::unique_ptr<filters::TMarkForm> m_form;
    // One folder serves every test in the run and is removed when the test object is destroyed.
    QTemporaryDir m_dir;
    int m_files = 0;
};

QTEST_MAIN(MarkFormTest)
#include "mark_form_test.moc"
