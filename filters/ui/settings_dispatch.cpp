/*
 * Opens the settings dialog for a filter caption and reports the result as a SettingsOutcome.
 * OpenFilterSettings looks up the kind, and OpenDialogOf chooses the handling. Watermark uses the
 * form that t supplies. Most filters build a modal form through Run or RunChecked, which write
 * into t.params only when the dialog is accepted. The effect kinds go to the preview pages. Kinds
 * without settings give nullopt, and the no-settings message appears only for captions
 * SaysNoSettings matches.
 */
#include "filters/ui/settings_dispatch.h"

#include <QApplication>

#include "base/text_convert.h"
#include "base/ui/prompt.h"
#include "filters/filter_catalogue.h"
#include "filters/filter_params.h"
#include "filters/ui/blur_form.h"
#include "filters/ui/brightness_form.h"
#include "filters/ui/color_form.h"
#include "filters/ui/contrast_form.h"
#include "filters/ui/crop_form.h"
#include "filters/ui/effect_preview_dialog.h"
#include "filters/ui/gamma_form.h"
#include "filters/ui/hue_form.h"
#include "filters/ui/mark_form.h"
#include "filters/ui/resize_form.h"
#include "filters/ui/rotate_form.h"
#include "filters/ui/sharpen_form.h"
#include "preview/ui/image_view_widget.h"

namespace filters {
namespace {

constexpr SettingsOutcome kStored{true, true};
constexpr SettingsOutcome kNothing{false, false};

SettingsOutcome Effect(const SettingsTargets& t, EffectPage page) {
    // The after image is reset to the unprocessed before copy, so the effect pages start from the
    // original picture.
    t.after.ReplaceImage(t.before);
    const bool ok = ShowPreviews(t.after.View(), page, t.owner);
    // Refreshed whatever the result: the dialog was shown on the unprocessed copy.
    return {ok, true};
}

template <typename Form, typename Open, typename Store>
SettingsOutcome Run(const SettingsTargets& t, Open open, Store store) {
    // The form lives on the stack for a single modal exec and is destroyed when Run returns.
    Form form(t.owner);
    open(form);
    // A rejected dialog returns before store runs, so the filter parameters stay as they were.
    if (form.exec() != QDialog::Accepted) return kNothing;
    store(form);
    return kStored;
}

template <typename Form, typename Values, typename Store>
SettingsOutcome RunChecked(const SettingsTargets& t, const Values& start, Store store) {
    Form form(t.owner);
    form.Open(start);
    if (form.exec() != QDialog::Accepted) return kNothing;
    try {
        // Values runs in full before store assigns anything. A conversion error therefore leaves
        // every parameter as it was, shows the error and reports that nothing was stored.
        store(form.Values());
    } catch (const base::ConvertError& error) {
        base::ShowException(t.owner, QString::fromStdString(error.what()));
        return kNothing;
    }
    return kStored;
}

// The dialog of a filter with settings, opened and read back; nullopt for a filter without.
// Every kind is listed and there is no default, so a new kind warns here (an error in the
// test build) until it has its answer.
std::optional<SettingsOutcome> OpenDialogOf(FilterKind kind, const SettingsTargets& t) {
    FilterParams& p = t.params;
    switch (kind) {
        case FilterKind::Watermark:
            // A missing form or a rejected dialog gives kNothing. As the form's own description
            // says, its controls have already changed the watermark settings by then, so Cancel
            // undoes none of those edits.
            if (!t.markForm || t.markForm->exec() != QDialog::Accepted) return kNothing;
            return kStored;
        case FilterKind::Rotate:
            return Run<TRotateForm>(
                t, [&](TRotateForm& f) { f.Open(t.before, p.rotate); }, [&](TRotateForm& f) { p.rotate = f.Rotate(); });
        case FilterKind::Crop:
            return RunChecked<TCropForm>(
                t, CropValues{p.cropNumber1, p.cropNumber2, p.cropNumber3, p.cropNumber4, p.cropPixels},
                [&](const CropValues& v) {
                    p.cropNumber1 = v.left;
                    p.cropNumber2 = v.top;
                    p.cropNumber3 = v.right;
                    p.cropNumber4 = v.bottom;
                    p.cropPixels = v.unit;
                });
        case FilterKind::Resize:
            return RunChecked<TResizeForm>(
                t,
                ResizeValues{p.resizeWidth, p.resizeHeight, p.resample, p.resizeMode, p.resizeSide, p.resizeNoEnlarge},
                [&](const ResizeValues& v) {
                    p.resizeWidth = v.width;
                    p.resizeHeight = v.height;
                    p.resample = v.resample;
                    p.resizeMode = v.mode;
                    p.resizeSide = v.side;
                    p.resizeNoEnlarge = v.noEnlarge;
                });
        case FilterKind::Brightness:
            return Run<TBrightnessForm>(
                t, [&](TBrightnessForm& f) { f.Open(t.before, p.brightness); },
                [&](TBrightnessForm& f) { p.brightness = f.Brightness(); });
        case FilterKind::Contrast:
            return Run<TContrastForm>(
                t, [&](TContrastForm& f) { f.Open(t.before, p.contrast); },
                [&](TContrastForm& f) { p.contrast = f.Contrast(); });
        case FilterKind::ColorBalance:
            return Run<TColorForm>(
                t, [&](TColorForm& f) { f.Open(t.before, p.Color1, p.Color2, p.Color3); },
                [&](TColorForm& f) {
                    // Rows 0, 1 and 2 of the form map to Color1, Color2 and Color3 in order.
                    p.Color1 = f.Position(0);
                    p.Color2 = f.Position(1);
                    p.Color3 = f.Position(2);
                });
        case FilterKind::HueSaturation:
            return Run<THueForm>(
                t, [&](THueForm& f) { f.Open(t.before, p.Hue1, p.Hue2, p.Hue3); },
                [&](THueForm& f) {
                    p.Hue1 = f.Position(0);
                    p.Hue2 = f.Position(1);
                    p.Hue3 = f.Position(2);
                });
        case FilterKind::Gamma:
            return Run<TGammaForm>(
                t, [&](TGammaForm& f) { f.Open(t.before, p.Gamma, p.Gamma1, p.Gamma2, p.Gamma3); },
                [&](TGammaForm& f) {
                    p.Gamma = f.Gamma();
                    p.Gamma1 = f.Red();
                    p.Gamma2 = f.Green();
                    p.Gamma3 = f.Blue();
                });
        case FilterKind::Blur:
            return Run<TBlurForm>(
                t, [&](TBlurForm& f) { f.Open(t.before, p.blur); }, [&](TBlurForm& f) { p.blur = f.Blur(); });
        case FilterKind::Sharpen:
            return Run<TSharpenForm>(
                t, [&](TSharpenForm& f) { f.Open(t.before, p.Sharpen1, p.Sharpen2); },
                [&](TSharpenForm& f) {
                    p.Sharpen1 = f.Intensity();
                    p.Sharpen2 = f.Neighbourhood();
                });
        case FilterKind::Equalize:
            // The effect kinds always refresh, even on failure; see Effect.
            return Effect(t, EffectPage::Equalize);
        case FilterKind::BumpMap:
            return Effect(t, EffectPage::BumpMap);
        case FilterKind::Lens:
            return Effect(t, EffectPage::Lens);
        case FilterKind::Wave:
            return Effect(t, EffectPage::Wave);
        case FilterKind::Morph:
            return Effect(t, EffectPage::Morph);
        case FilterKind::FFT:
            return Effect(t, EffectPage::FFT);
        case FilterKind::UserFilter:
            return Effect(t, EffectPage::UserFilter);
        case FilterKind::Mirror:
        case FilterKind::Flip:
        case FilterKind::TurnLeft:
        case FilterKind::TurnRight:
        case FilterKind::Gray:
        case FilterKind::Negative:
        case FilterKind::EdgeDetect:
        case FilterKind::ClearRedEyes:
        case FilterKind::Edges:
        case FilterKind::Emboss:
        case FilterKind::HightPass1:
        case FilterKind::HightPass2:
        case FilterKind::HightPass3:
        case FilterKind::LowPass1:
        case FilterKind::LowPass2:
            // Returning nullopt makes OpenFilterSettings fall through to the no-settings check.
            return std::nullopt;
    }
    // Reached only for a value outside the listed enumerators.
    return std::nullopt;
}

}  // namespace

SettingsOutcome OpenFilterSettings(const std::string& caption, const SettingsTargets& t) {
    // An unknown caption, or a kind with no dialog, skips this return.
    if (const std::optional<FilterKind> kind = FindFilter(caption))
        if (const std::optional<SettingsOutcome> outcome = OpenDialogOf(*kind, t)) return *outcome;
    // Captions that SaysNoSettings does not match fall through silently and return kNothing.
    if (SaysNoSettings(caption))
        base::CurrentPrompter().Message(
            t.owner, QApplication::applicationDisplayName(),
            QString::fromUtf8(kNoSettingsMessage.data(), static_cast<qsizetype>(kNoSettingsMessage.size())),
            QMessageBox::NoIcon, QMessageBox::Ok);
    return kNothing;
}

}  // namespace filters
