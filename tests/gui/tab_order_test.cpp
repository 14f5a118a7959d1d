/*
 * Checks that pressing Tab through each window and dialog of the program moves in reading order:
 * left to right along a row, then down. FirstStepBack walks a shown window's focus chain and
 * reports the first pair of reachable controls where the step goes backwards. Each test shows the
 * window, lets events settle so positions are final, and fails with the window's name and the
 * offending pair. The long-lived windows come from one WindowSet and are hidden again after their
 * check, while every dialog is built with no parent and destroyed at the end of its loop step.
 */
#include <QtTest>
#include <functional>

#include "app/ui/about_form.h"
#include "app/ui/config_form.h"
#include "app/ui/main_window.h"
#include "app/ui/program_windows.h"
#include "filters/ui/blur_form.h"
#include "filters/ui/brightness_form.h"
#include "filters/ui/color_form.h"
#include "filters/ui/contrast_form.h"
#include "filters/ui/crop_form.h"
#include "filters/ui/effect_preview_dialog.h"
#include "filters/ui/gamma_form.h"
#include "filters/ui/hue_form.h"
#include "filters/ui/load_filter_form.h"
#include "filters/ui/mark_form.h"
#include "filters/ui/resize_form.h"
#include "filters/ui/rotate_form.h"
#include "filters/ui/save_filter_form.h"
#include "filters/ui/sharpen_form.h"
#include "output/ui/format_settings_dialog.h"
#include "output/ui/output_form.h"
#include "preview/ui/view_form.h"
#include "scripted_prompter.h"

namespace {

// The first step of Tab through window that goes back against the reading order: to a control
// on the same row further left, or above and not to the right (a step up and to the right
// starts the next column). Empty when there is none.
QString FirstStepBack(QWidget& window) {
    QWidget* previous = nullptr;
    QWidget* widget = &window;
    do {
        // The walk starts after the window and stops on coming back to it. The window itself is
        // seen last and normally fails the filter below; `continue` in a do-while still tests the
        // loop condition, so the walk ends there.
        widget = widget->nextInFocusChain();
        // Only controls that Tab can actually reach are counted: those with tab focus that are
        // visible within this window and enabled.
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(&window) || !widget->isEnabled()) continue;
        if (previous) {
            // Positions are top-left corners mapped into the window, so controls nested in group
            // boxes compare on the same scale.
            const QPoint from = previous->mapTo(&window, QPoint(0, 0));
            const QPoint to = widget->mapTo(&window, QPoint(0, 0));
            constexpr int kRow = 6;  // controls of one row are rarely aligned to the pixel
            const bool sameRow = std::abs(to.y() - from.y()) <= kRow;
            // Take previous at (100, 50). A control at (20, 53) is within 6 pixels vertically, so
            // it is on the same row, and it lies further left, so it is a step back. One at (200,
            // 10) is above but to the right, so it starts a new column and is accepted. One at
            // (100, 10) is above and not to the right, so it is a step back.
            if ((sameRow && to.x() < from.x()) || (!sameRow && to.y() < from.y() && to.x() <= from.x()))
                return previous->objectName() + " -> " + widget->objectName() + " (" +
                       widget->metaObject()->className() + ")";
        }
        // Only reachable controls become previous, so skipped widgets never break up a pair.
        previous = widget;
    } while (widget != &window);
    return {};
}

}  // namespace

class TabOrderTest : public QObject {
    Q_OBJECT
private slots:
    void everyWindowTabsInReadingOrder() {
        MainWindowEnvironment env;
        // The placeholder Filters folder is removed first, so that recursively copying the presets
        // from the data directory named by the environment variable does not collide with the
        // placeholder file.
        std::filesystem::remove_all(env.ConfigFolder() + "Filters");
        std::filesystem::copy(std::filesystem::path(qgetenv("PHOTERRA_DATA_DIR").toStdString()) / "Filters",
                              env.ConfigFolder() + "Filters", std::filesystem::copy_options::recursive);
        app::WindowSet windows;
        const app::ProgramWindows& w = app::Windows();
        std::vector<std::pair<const char*, QWidget*>> long_lived{
            {"main window", w.Form1},  {"output", w.OutputForm},          {"watermark", w.MarkForm},
            {"options", w.ConfigForm}, {"load filter", w.LoadFilterForm}, {"save filter", w.SaveFilterForm}};
        for (const auto& [name, window] : long_lived) {
            window->show();
            // Lets the just-shown window finish its layout before positions are read.
            QCoreApplication::processEvents();
            const QString back = FirstStepBack(*window);
            QVERIFY2(back.isEmpty(), qPrintable(QString(name) + ": " + back));
            window->hide();
        }
        using Make = std::function<std::unique_ptr<QDialog>()>;
        const std::vector<std::pair<const char*, Make>> dialogs{
            {"crop", [] { return std::make_unique<filters::TCropForm>(nullptr); }},
            {"resize", [] { return std::make_unique<filters::TResizeForm>(nullptr); }},
            {"rotate", [] { return std::make_unique<filters::TRotateForm>(nullptr); }},
            {"brightness", [] { return std::make_unique<filters::TBrightnessForm>(nullptr); }},
            {"contrast", [] { return std::make_unique<filters::TContrastForm>(nullptr); }},
            {"colour", [] { return std::make_unique<filters::TColorForm>(nullptr); }},
            {"hue", [] { return std::make_unique<filters::THueForm>(nullptr); }},
            {"gamma", [] { return std::make_unique<filters::TGammaForm>(nullptr); }},
            {"blur", [] { return std::make_unique<filters::TBlurForm>(nullptr); }},
            {"sharpen", [] { return std::make_unique<filters::TSharpenForm>(nullptr); }},
        };
        for (const auto& [name, make] : dialogs) {
            // Each dialog is destroyed when its loop step ends, before the next one is made.
            const std::unique_ptr<QDialog> dialog = make();
            dialog->show();
            QCoreApplication::processEvents();
            const QString back = FirstStepBack(*dialog);
            QVERIFY2(back.isEmpty(), qPrintable(QString(name) + ": " + back));
        }
    }

    void previewDialogsViewerAndAboutTabInReadingOrder() {
        MainWindowEnvironment env;
        const imageops::TImageBuffer picture(64, 48, imageops::TPixelFormat::pf24RGB);
        imageops::TEffectParams effects;
        std::vector<std::pair<QString, std::function<std::unique_ptr<QDialog>()>>> dialogs{
            {"viewer", [] { return std::make_unique<preview::TViewForm>(); }},
            {"about", [] { return std::make_unique<app::TAboutForm>(false, nullptr); }},
        };
        using filters::EffectPage;
        for (EffectPage page : {EffectPage::UserFilter, EffectPage::Equalize, EffectPage::BumpMap, EffectPage::Lens,
                                EffectPage::Wave, EffectPage::Morph, EffectPage::FFT})
            dialogs.emplace_back(QString("effect page %1").arg(static_cast<int>(page)), [&, page] {
                return std::make_unique<filters::EffectPreviewDialog>(picture, effects, page, nullptr);
            });
        using output::SettingsPage;
        for (SettingsPage page :
             {SettingsPage::fpJPEG, SettingsPage::fpBMP, SettingsPage::fpPNG, SettingsPage::fpGIF, SettingsPage::fpTIFF,
              SettingsPage::fpPCX, SettingsPage::fpTGA, SettingsPage::fpJ2000, SettingsPage::fpWebP,
              SettingsPage::fpAVIF, SettingsPage::fpHEIC, SettingsPage::fpJXL})
            dialogs.emplace_back(QString("format page %1").arg(static_cast<int>(page)), [&, page] {
                return std::make_unique<output::TFormatSettingsDialog>(page, output::TIOParams{}, picture);
            });
        for (const auto& [name, make] : dialogs) {
            const std::unique_ptr<QDialog> dialog = make();
            dialog->show();
            QCoreApplication::processEvents();
            const QString back = FirstStepBack(*dialog);
            QVERIFY2(back.isEmpty(), qPrintable(name + ": " + back));
        }
    }
};

QTEST_MAIN(TabOrderTest)
#include "tab_order_test.moc"
