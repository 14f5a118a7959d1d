/*
 * Each factory takes the shared EffectPageContext and hands back sole ownership of a new page
 * through a unique_ptr, so the caller decides where the page lives and when it is destroyed.
 */
#pragma once

#include <memory>

#include "filters/ui/effect_page.h"

// The pages behind EffectPageWidget::Make, one file each.
namespace filters {

std::unique_ptr<EffectPageWidget> MakeUserFilterPage(const EffectPageContext& context);
std::unique_ptr<EffectPageWidget> MakeEqualizePage(const EffectPageContext& context);
std::unique_ptr<EffectPageWidget> MakeBumpMapPage(const EffectPageContext& context);
std::unique_ptr<EffectPageWidget> MakeLensPage(const EffectPageContext& context);
std::unique_ptr<EffectPageWidget> MakeWavePage(const EffectPageContext& context);
std::unique_ptr<EffectPageWidget> MakeMorphPage(const EffectPageContext& context);
std::unique_ptr<EffectPageWidget> MakeFftPage(const EffectPageContext& context);

}  // namespace filters
