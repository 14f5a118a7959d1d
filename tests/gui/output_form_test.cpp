/*
 * Tests the output settings form and the per-format settings dialog it opens. Form tests run in a
 * fresh MainWindowEnvironment with the project output folder first set under it. They check the
 * format list, where the output folder comes from and how a browse stores it, the start button's
 * check for a missing folder, and that the chosen row and Format.dat written on close are read
 * back by a new form. Dialog tests build TFormatSettingsDialog directly from a page, a parameter
 * record and a picture. They compare its shown sizes and returned values with what the codec
 * registry's writer makes from the same record. ModalAnswer answers the dialogs the form opens
 * with exec.
 */
#include "output/ui/output_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "base/ini_file.h"
#include "base/special_folders.h"
#include "modal_answer.h"
#include "output/codecs/codec_registry.h"
#include "output/ui/format_settings_dialog.h"
#include "preview/ui/image_view_widget.h"
#include "recording_shell.h"
#include "scripted_prompter.h"

namespace {

// A picture with detail, so that the writers' settings change its size.
imageops::TImageBuffer Picture(int width, int height) {
    // Each channel mixes x and y, so neighbouring pixels differ and each writer's settings change
    // the encoded size; the casts wrap into 0 to 255, so x 40, y 0 gives red 280, which wraps to
    // 24.
    imageops::TImageBuffer image(width, height, imageops::TPixelFormat::pf24RGB);
    for (int y = 0; y < height; ++y) {
        imageops::TRGB* row = image.RgbLine(y);
        for (int x = 0; x < width; ++x)
            row[x] = {static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>((x ^ y) * 5),
                      static_cast<std::uint8_t>(y * 3 + (x * x) % 17)};
    }
    return image;
}

std::int64_t ShownBytes(output::TFormatSettingsDialog& dialog, const char* name) {
    // Reads the number before the first space of the label's text; text that doesn't parse as a
    // number gives 0.
    return dialog.findChild<QLabel*>(name)->text().section(' ', 0, 0).toLongLong();
}

}  // namespace

class OutputFormTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_env = std::make_unique<MainWindowEnvironment>();
        // The project output folder starts at a known place under the test folder, so each test
        // can see whether the form replaces it.
        base::ProjectDir().SetOutputFolder(m_env->Folder().string() + "/held");
    }
    void cleanup() { m_env.reset(); }

    void freshConfigSelectsRowZeroAndTheDocumentsFolder() {
        output::TOutputForm form;
        QCOMPARE(form.windowTitle(), QString("Output Settings"));
        auto* list = form.findChild<QTreeWidget*>("ListView1");
        // The list has 22 rows; row 9 is the OS/2 BMP entry, row 15 has "*" in its third column,
        // and row 18 is WebP.
        QCOMPARE(list->topLevelItemCount(), 22);
        QCOMPARE(list->headerItem()->text(0), QString("Formate"));
        const QTreeWidgetItem* row9 = list->topLevelItem(9);
        QCOMPARE(QStringList({row9->text(0), row9->text(1), row9->text(2)}), QStringList({"BMP", "OS/2 Bitmap", ""}));
        QCOMPARE(list->topLevelItem(15)->text(2), QString("*"));
        const QTreeWidgetItem* row18 = list->topLevelItem(18);
        QCOMPARE(QStringList({row18->text(0), row18->text(1)}), QStringList({"WEBP", "WebP Image"}));
        QCOMPARE(form.SelectedRow(), 0);
        form.show();
        // The list must end left of SpeedButton1, so the window is wide enough not to overlap
        // them.
        QVERIFY2(list->geometry().right() < form.findChild<QToolButton*>("SpeedButton1")->geometry().left(),
                 "the window is wide enough for the format list");
        // With no stored folder, the form uses a folder under the personal special folder, with a
        // trailing separator, and makes it the project's output folder.
        const std::string documents =
            base::WithTrailingSeparator(base::SpecialFolderPath(base::SpecialFolder::Personal) + "/Kelvane/Photerra");
        QCOMPARE(form.findChild<QLineEdit*>("Edit1")->text(), QString::fromStdString(documents));
        QCOMPARE(base::ProjectDir().OutputFolder(), documents);
        // The form creates that folder when it is missing.
        QVERIFY(std::filesystem::is_directory(documents));
        QCOMPARE(form.findChild<QPushButton*>("Button1")->text(), QString());
        // A missing Format.dat is not reported; only a damaged one is.
        QVERIFY(m_env->prompter.messages.isEmpty());  // no Format.dat yet is no fault
    }

    void storedFolderAndRowComeBack() {
        base::IniFile ini(m_env->ConfigFolder() + "Config.ini");
        ini.WriteString("Config", "ImageDir", m_env->Folder().string());
        ini.WriteString("Config", "Format", "7");
        output::TOutputForm form;
        QCOMPARE(form.SelectedRow(), 7);
        QCOMPARE(form.findChild<QLineEdit*>("Edit1")->text(),
                 QString::fromStdString(base::ProjectDir().OutputFolder()));
        // Here the folder set in init stays, with a separator added, and the field shows it; the
        // Config-section ImageDir written above doesn't replace it.
        QCOMPARE(base::ProjectDir().OutputFolder(), m_env->Folder().string() + "/held/");
    }

    void missingOutputFolderStopsTheStartButton() {
        output::TOutputForm form;
        form.findChild<QLineEdit*>("Edit1")->setText(QString::fromStdString(m_env->Folder().string() + "/absent"));
        // Config.ini is deleted after the form is built, so any file present after the click was
        // written by the click.
        std::filesystem::remove(m_env->ConfigFolder() + "Config.ini");
        form.findChild<QPushButton*>("Button1")->click();
        QCOMPARE(m_env->prompter.messages.size(), 1);
        const ScriptedPrompter::Shown& shown = m_env->prompter.messages[0];
        QCOMPARE(shown.title, QString("Note"));
        QCOMPARE(shown.text, QString("The output folder does not exist"));
        QCOMPARE(shown.icon, QMessageBox::Warning);
        QCOMPARE(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY2(!std::filesystem::exists(m_env->ConfigFolder() + "Config.ini"), "no key is written");
        // The warning uses the title "Note", a warning icon and only an OK button, and the run
        // does not start.
        QVERIFY(!form.Running());
    }

    void browseSetsCreatesAndStoresTheFolder() {
        output::TOutputForm form;
        auto* field = form.findChild<QLineEdit*>("Edit1");
        const QString before = field->text();
        const std::string chosen = m_env->Folder().string() + "/new/deeper";
        m_env->prompter.folder = QString::fromStdString(chosen);
        // The browse button asks the prompter with a fixed title and the field's current text as
        // the starting folder.
        form.findChild<QToolButton*>("SpeedButton13")->click();
        QCOMPARE(m_env->prompter.folderTitles, QStringList({"Please choose directory"}));
        QCOMPARE(m_env->prompter.folderInitials, QStringList({before}));
        // The chosen folder gets a trailing separator, is created with its missing parents, and is
        // stored under Other/ImageDir.
        QCOMPARE(field->text(), QString::fromStdString(chosen + "/"));
        QVERIFY(std::filesystem::is_directory(chosen));
        QCOMPARE(base::IniFile(m_env->ConfigFolder() + "Config.ini").ReadString("Other", "ImageDir", ""), chosen + "/");

        // An empty scripted folder is a cancelled choice, and the field keeps its value.
        m_env->prompter.folder.clear();  // cancelled: nothing changes
        form.findChild<QToolButton*>("SpeedButton13")->click();
        QCOMPARE(field->text(), QString::fromStdString(chosen + "/"));

        RecordingShell shell;
        // A recording shell replaces the desktop so the open-folder button's request can be
        // checked without opening anything.
        form.SetDesktopShell(&shell);
        form.findChild<QToolButton*>("SpeedButton9")->click();
        QCOMPARE(shell.calls, QStringList({"folder " + field->text()}));
    }

    void closingWritesFormatRowAndSettings() {
        {
            output::TOutputForm form;
            form.SetPreviewImage(Picture(40, 30));
            form.show();
            auto* list = form.findChild<QTreeWidget*>("ListView1");
            list->setCurrentItem(list->topLevelItem(1));
            // The answer is set up before the click because the click blocks in exec; the answer's
            // zero-interval timer moves the slider to 33 and accepts from inside that loop.
            ModalAnswer<output::TFormatSettingsDialog> answer([](output::TFormatSettingsDialog& dialog) {
                dialog.findChild<QSlider*>("TrackBar")->setValue(33);
                dialog.accept();
            });
            form.findChild<QToolButton*>("SpeedButton1")->click();
            QVERIFY(answer.answered);
            QCOMPARE(form.FormatSettings().JPEG_QUALITY, 33);
            form.findChild<QPushButton*>("Button2")->click();  // Close
            QCOMPARE(form.result(), int(QDialog::Accepted));
            // Closing clears the preview picture from ImageView1.
            QVERIFY(form.findChild<preview::ImageViewWidget*>("ImageView1")->Image().Empty());
        }
        QCOMPARE(base::IniFile(m_env->ConfigFolder() + "Config.ini").ReadString("Config", "Format", ""),
                 std::string("1"));
        output::TIOParams saved;
        // Format.dat holds the accepted settings record; JPEG quality 33 is in it.
        output::LoadFormatFile(m_env->ConfigFolder() + "Format.dat", saved);
        QCOMPARE(saved.JPEG_QUALITY, 33);

        // A restart reads both back.
        output::TOutputForm again;
        // A new form reads back both the row from Config.ini and the record from Format.dat.
        QCOMPARE(again.SelectedRow(), 1);
        QVERIFY(again.FormatSettings() == saved);
    }

    void everyFormatRowIsInSight() {
        output::TOutputForm form;
        form.show();
        // The window must be exposed so the list's geometry is final; the last row must then lie
        // inside the viewport with no scrolling.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* list = form.findChild<QTreeWidget*>("ListView1");
        const QTreeWidgetItem* last = list->topLevelItem(list->topLevelItemCount() - 1);
        QVERIFY(list->viewport()->rect().contains(list->visualItemRect(last)));
    }

    void damagedFormatFileIsReportedAndDefaultsHold() {
        // A Format.dat the loader can't read is reported once, and the defaults stay in force.
        std::ofstream(m_env->ConfigFolder() + "Format.dat") << "not ours";
        output::TOutputForm form;
        QCOMPARE(m_env->prompter.messages.size(), 1);
        QVERIFY(form.FormatSettings() == output::TIOParams());
        QCOMPARE(form.SelectedRow(), 0);  // the rest of the set-up still ran
    }

    void settingsDialogStoresOnlyOnOk() {
        output::TOutputForm form;
        form.SetPreviewImage(Picture(64, 48));
        auto* list = form.findChild<QTreeWidget*>("ListView1");
        auto* settings = form.findChild<QToolButton*>("SpeedButton1");
        // Row 7 opens the TIFF page.
        list->setCurrentItem(list->topLevelItem(7));  // TIFF
        ModalAnswer<output::TFormatSettingsDialog> cancelled([](output::TFormatSettingsDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QString("Parameters preview"));
            auto* compression = dialog.findChild<QComboBox*>("CompressionBox");
            auto* colours = dialog.findChild<QComboBox*>("ColoursBox");
            QCOMPARE(compression->count(), 9);
            QCOMPARE(colours->currentText(), QString("16777216"));
            compression->setCurrentIndex(4);
            // setCurrentIndex does not emit activated, so the signal is raised by hand to run the
            // handler a user's choice would; G4 at index 4 then forces the colours down to 2.
            emit compression->activated(4);  // G4 fax holds bilevel pictures only
            QCOMPARE(colours->currentText(), QString("2"));
            // Rejecting leaves the form's record at its defaults.
            dialog.reject();
        });
        settings->click();
        QVERIFY(cancelled.answered);
        QVERIFY(form.FormatSettings() == output::TIOParams());

        // The colour depth is one pair for every page: 256 chosen on GIF shows on PNG.
        list->setCurrentItem(list->topLevelItem(4));
        ModalAnswer<output::TFormatSettingsDialog> gif([](output::TFormatSettingsDialog& dialog) {
            auto* colours = dialog.findChild<QComboBox*>("ColoursBox");
            QCOMPARE(colours->count(), 8);
            // The default true-colour record writes a 256-colour GIF, and says so.
            QCOMPARE(colours->currentText(), QString("256"));
            // Switching away and back sends the choice of 256 through the colour box's change
            // handling, so the record takes it.
            colours->setCurrentText("B/W");
            colours->setCurrentText("256");
            dialog.accept();
        });
        settings->click();
        // 256 colours are stored as 8 bits per sample and 1 sample per pixel.
        QCOMPARE(form.FormatSettings().BITSPERSAMPLE, 8);
        QCOMPARE(form.FormatSettings().SAMPLESPERPIXEL, 1);
        list->setCurrentItem(list->topLevelItem(3));
        QString pngColours;
        ModalAnswer<output::TFormatSettingsDialog> png([&](output::TFormatSettingsDialog& dialog) {
            pngColours = dialog.findChild<QComboBox*>("ColoursBox")->currentText();
            dialog.reject();
        });
        settings->click();
        // Row 3 is PNG; it shows the 256 set on GIF because both pages read the same pair of
        // fields.
        QCOMPARE(pngColours, QString("256"));

        // Rows without a page, and no row, open nothing.
        for (int row : {0, 5, 9, 16, -1}) {
            list->clearSelection();
            if (row >= 0) list->setCurrentItem(list->topLevelItem(row));
            ModalAnswer<QDialog> none([](QDialog& dialog) { dialog.reject(); });
            settings->click();
            QVERIFY2(!none.answered, qPrintable(QString::number(row)));
        }
    }

    void compressedSizeIsTheRealEncodedSize() {
        const imageops::TImageBuffer picture = Picture(96, 64);
        output::TIOParams params;
        output::TFormatSettingsDialog dialog(output::SettingsPage::fpJPEG, params, picture);
        // The original size is the picture's row length times its height, in bytes.
        QCOMPARE(ShownBytes(dialog, "OriginalSize"), std::int64_t(picture.RowLength()) * picture.Height());
        const auto* jpeg = output::codecs::FindFormat("x.jpg");
        for (int quality : {80, 10, 100}) {
            dialog.findChild<QSlider*>("TrackBar")->setValue(quality);
            // UpdatePreview encodes again before the size is read.
            dialog.UpdatePreview();
            params.JPEG_QUALITY = quality;
            // The expected size comes from the registry's own JPEG writer with the same quality,
            // so the dialog must show the real encoded byte count, not an estimate.
            const auto expected = static_cast<std::int64_t>(jpeg->writer(picture, params, {}).size());
            QCOMPARE(dialog.CompressedSize(), expected);
            QCOMPARE(ShownBytes(dialog, "CompressedSize"), expected);
        }
        // The result view holds the decoded result at the picture's full width of 96.
        QVERIFY(dialog.findChild<preview::ImageViewWidget*>("ResultView")->Image().Width() == 96);

        // Every page encodes with its own writer.
        for (auto page : {output::SettingsPage::fpBMP, output::SettingsPage::fpPNG, output::SettingsPage::fpGIF,
                          output::SettingsPage::fpTIFF, output::SettingsPage::fpPCX, output::SettingsPage::fpTGA,
                          output::SettingsPage::fpJ2000, output::SettingsPage::fpWebP, output::SettingsPage::fpAVIF,
                          output::SettingsPage::fpHEIC, output::SettingsPage::fpJXL}) {
            // Each page's constructor encodes with the default record, so a size of 0 means that
            // page's writer failed; the label text is printed on failure.
            output::TFormatSettingsDialog other(page, output::TIOParams(), picture);
            QVERIFY2(other.CompressedSize() > 0, qPrintable(other.findChild<QLabel*>("CompressedSize")->text()));
        }
    }

    // The PNG page offers the deflate level and the row filter, starting from the record's.
    void pngPageSetsLevelAndFilter() {
        const imageops::TImageBuffer picture = Picture(96, 64);
        output::TIOParams params;
        params.PNG_COMPRESSION = 3;
        params.PNG_FILTER = output::TPngFilter::Sub;
        // The record's level 3 and Sub filter must show on the page before any change.
        output::TFormatSettingsDialog dialog(output::SettingsPage::fpPNG, params, picture);
        auto* level = dialog.findChild<QSlider*>("TrackBar");
        auto* filter = dialog.findChild<QComboBox*>("FilterBox");
        QVERIFY(level && filter);
        QCOMPARE(level->maximum(), 9);
        QCOMPARE(level->value(), 3);
        QCOMPARE(filter->currentText(), QString("Sub"));
        QCOMPARE(filter->count(), 4);
        level->setValue(9);
        filter->setCurrentText("Adaptive");
        dialog.UpdatePreview();
        params.PNG_COMPRESSION = 9;
        params.PNG_FILTER = output::TPngFilter::Adaptive;
        // After the changes the returned record equals the input record with level 9 and Adaptive,
        // and the shown size is what the PNG writer makes from it.
        QVERIFY(dialog.Values() == params);
        const auto* png = output::codecs::FindFormat("x.png");
        QCOMPARE(dialog.CompressedSize(), static_cast<std::int64_t>(png->writer(picture, params, {}).size()));
    }

    // The WebP, AVIF, HEIC and JPEG XL pages start from the record's values, give back what
    // their controls show, and the size shown is that of the file their writer makes.
    void newerFormatPagesSetTheirFields() {
        using output::SettingsPage;
        const imageops::TImageBuffer picture = Picture(96, 64);
        struct Case {
            SettingsPage page;
            const char* extension;
            // Only the pages with an effort box give an effort value; the HEIC case uses -1.
            int effort;  // -1: the page has no effort box
            // Only AVIF has a chroma box.
            bool chroma;
            void (*expect)(output::TIOParams&);  // quality 30, effort as set, 4:4:4, lossless
        };
        const Case cases[] = {
            {SettingsPage::fpWebP, "webp", 2, false,
             [](output::TIOParams& p) { p.WEBP_QUALITY = 30, p.WEBP_METHOD = 2, p.WEBP_LOSSLESS = true; }},
            {SettingsPage::fpAVIF, "avif", 9, true,
             [](output::TIOParams& p) {
                 p.AVIF_QUALITY = 30, p.AVIF_SPEED = 9, p.AVIF_LOSSLESS = true;
                 p.AVIF_CHROMA = output::TAvifChroma::Yuv444;
             }},
            {SettingsPage::fpHEIC, "heic", -1, false,
             [](output::TIOParams& p) { p.HEIC_QUALITY = 30, p.HEIC_LOSSLESS = true; }},
            {SettingsPage::fpJXL, "jxl", 3, false,
             [](output::TIOParams& p) { p.JXL_QUALITY = 30, p.JXL_EFFORT = 3, p.JXL_LOSSLESS = true; }},
        };
        for (const Case& c : cases) {
            output::TFormatSettingsDialog dialog(c.page, output::TIOParams(), picture);
            QVERIFY(dialog.Values() == output::TIOParams());
            auto* quality = dialog.findChild<QSlider*>("TrackBar");
            auto* effort = dialog.findChild<QSpinBox*>("EffortEdit");
            auto* chroma = dialog.findChild<QComboBox*>("ChromaBox");
            auto* lossless = dialog.findChild<QCheckBox*>("LosslessBox");
            // Each page must have exactly the boxes its case expects: quality and lossless always,
            // effort and chroma only as marked.
            QVERIFY(quality && lossless && (effort != nullptr) == (c.effort >= 0) && (chroma != nullptr) == c.chroma);
            quality->setValue(30);
            if (effort) effort->setValue(c.effort);
            if (chroma) chroma->setCurrentText("4:4:4");
            lossless->setChecked(true);
            // Checking lossless turns the quality slider off.
            QVERIFY(!quality->isEnabled());
            dialog.UpdatePreview();
            output::TIOParams expected;
            c.expect(expected);
            // The returned record must equal a default record with only the fields that case's
            // expect function sets.
            QVERIFY2(dialog.Values() == expected, c.extension);
            const auto* format = output::codecs::FindFormat(std::string("x.") + c.extension);
            QCOMPARE(dialog.CompressedSize(), static_cast<std::int64_t>(format->writer(picture, expected, {}).size()));
        }
    }

    // Transparent pixels look the same in the source and in the result, whatever colour a
    // lossy writer leaves under them.
    void previewsShowTransparency() {
        imageops::TImageBuffer picture = Picture(96, 64);
        imageops::TImageBuffer& alpha = picture.GetAlphaChannel();
        // The top 32 of the 64 rows are fully transparent and the rest opaque.
        for (int y = 0; y < 64; ++y) std::fill_n(alpha.ScanLine(y), 96, y < 32 ? 0 : 255);
        using output::SettingsPage;
        for (auto page : {SettingsPage::fpPNG, SettingsPage::fpWebP, SettingsPage::fpAVIF, SettingsPage::fpHEIC,
                          SettingsPage::fpJXL}) {
            output::TFormatSettingsDialog dialog(page, output::TIOParams(), picture);
            dialog.show();
            const QImage source = dialog.findChild<preview::ImageViewWidget*>("SourceView")->grab().toImage();
            const QImage result = dialog.findChild<preview::ImageViewWidget*>("ResultView")->grab().toImage();
            QCOMPARE(result.size(), source.size());
            // The point is 20 pixels above the middle of the grabbed view; the source view shows
            // black there for the transparent pixels, and the result must show the same black
            // whatever the writer left under them.
            const QPoint transparent(source.width() / 2, source.height() / 2 - 20);
            QCOMPARE(source.pixel(transparent), qRgb(0, 0, 0));
            QVERIFY2(result.pixel(transparent) == qRgb(0, 0, 0), qPrintable(QString::number(int(page))));
        }
    }

private:
    // A fresh environment per test keeps Config.ini, Format.dat and the prompter's records from
    // one test out of the next.
    std::unique_ptr<MainWindowEnvironment> m_env;
};

QTEST_MAIN(OutputFormTest)
#include "output_form_test.moc"
