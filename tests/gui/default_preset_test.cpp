/*
 * Writes a Default preset into the environment's config folder, opens a main window on it, checks
 * what the window loaded and applies, then changes some values and reads back what closing saved.
 * The effect record is kept in Default.filter. The chain, the parameters and the watermark are
 * kept in the config file that PresetFiles gives for that filter.
 */
#include <QLabel>
#include <QListWidget>
#include <QtTest>
#include <filesystem>

#include "app/ui/main_window.h"
#include "base/ini_file.h"
#include "filters/preset_files.h"
#include "filters/watermark_settings.h"
#include "imageops/effect_params.h"
#include "imageops/image_view.h"
#include "preview/ui/image_view_widget.h"
#include "scripted_prompter.h"

// The main window's Default preset: loaded into the list, the parameters, the watermark
// settings and the after view's effect record at creation, written back from them at close,
// and the chain the window applies is the one it loaded.
class DefaultPresetTest : public QObject {
    Q_OBJECT
private slots:
    void loadsAppliesAndSavesTheDefaultPreset() {
        // The environment must outlive the form, so the form lives in an inner block that ends
        // before the saved files are read.
        MainWindowEnvironment env;
        const std::filesystem::path filter = base::ProjectDir().ConfigFolder() + "Filters/Default.filter";
        imageops::TEffectParams record;
        record.waveAmplitude = 7;
        record.SaveToFile(filter);
        filters::ChainSettings chain;
        // Gray is unchecked and Negative is checked; only the checked filter counts, hence "1
        // Filter Selected" and FilterName1 being Negative after the save.
        chain.list.Append("Gray", false);
        chain.list.Append("Negative", true);
        chain.params.contrast = 15;
        filters::WatermarkSettings mark;
        mark.textEnabled = true;
        mark.text = "Hi";
        const std::filesystem::path config = filters::PresetFiles::For(filter).config;
        mark.Save(config);
        filters::WriteChainSection(config, chain);

        {
            app::TForm1 form;
            QVERIFY(env.prompter.messages.isEmpty());
            const auto* list = form.findChild<QListWidget*>("ListView2");
            QCOMPARE(list->count(), 2);
            QCOMPARE(list->item(0)->text(), QString("Gray"));
            QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
            QCOMPARE(list->item(1)->checkState(), Qt::Checked);
            QCOMPARE(form.Params().contrast, 15);
            QVERIFY(form.Watermark().textEnabled);
            auto* after = form.findChild<preview::ImageViewWidget*>("ImageView2");
            QCOMPARE(after->View().Proc().EffectParams.waveAmplitude, 7);
            // The loaded chain shows from the start: in the count and in the after view.
            QCOMPARE(form.findChild<QLabel*>("Label3")->text(), QString("1 Filter Selected"));
            const imageops::TRGB start = form.findChild<preview::ImageViewWidget*>("ImageView1")->Image().RgbLine(0)[0];
            const imageops::TRGB shown = after->Image().RgbLine(0)[0];
            QVERIFY(shown ==
                    (imageops::TRGB{static_cast<std::uint8_t>(255 - start.b), static_cast<std::uint8_t>(255 - start.g),
                                    static_cast<std::uint8_t>(255 - start.r)}));

            imageops::TImageView view;
            view.Bitmap().Allocate(2, 1, imageops::TPixelFormat::pf24RGB);
            view.Bitmap().RgbLine(0)[0] = {10, 20, 30};
            // ApplyFilterChain runs the loaded chain on any view: the checked Negative maps 10,
            // 20, 30 to 245, 235, 225, each value 255 minus the input, and the unchecked Gray is
            // skipped.
            form.ApplyFilterChain(view);
            QVERIFY(view.Bitmap().RgbLine(0)[0] == (imageops::TRGB{245, 235, 225}));

            // These changes to the parameters, the after view's effect record and the watermark
            // come after loading, so only the close can write them to the files.
            form.Params().contrast = 25;
            after->View().Proc().EffectParams.waveAmplitude = 9;
            form.Watermark().text = "Bye";
            QVERIFY(form.close());
        }
        // Read once the form is destroyed, after close has written both files.
        const base::IniFile saved(config);
        QCOMPARE(saved.ReadString("Config", "contrast", ""), std::string("25"));
        QCOMPARE(saved.ReadString("Config", "FilterName1", ""), std::string("Negative"));
        QCOMPARE(saved.ReadString("Text", "Text", ""), std::string("Bye"));
        imageops::TEffectParams written;
        written.LoadFromFile(filter);
        QCOMPARE(written.waveAmplitude, 9);
    }
};

QTEST_MAIN(DefaultPresetTest)
#include "default_preset_test.moc"
