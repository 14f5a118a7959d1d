/*
 * Loads the effect record into a shared copy, so the live record changes only when the returned
 * step runs.
 */
#include "filters/effects_preset_record.h"

#include <memory>

namespace filters {

std::function<void()> EffectsPresetPart::Read(const PresetFiles& files) {
    auto read = std::make_shared<imageops::TEffectParams>(m_live);
    read->LoadFromFile(files.filter);
    return [this, read] { m_live = std::move(*read); };
}

}  // namespace filters
