#pragma once

#include "filters/preset_files.h"
#include "imageops/effect_params.h"

namespace filters {

// The effect parameter record as a part of a preset: the ".filter" file.
class EffectsPresetPart final : public PresetPart {
public:
    explicit EffectsPresetPart(imageops::TEffectParams& live) : m_live(live) {}

    void Save(const PresetFiles& files) override { m_live.SaveToFile(files.filter); }
    // Reads into a copy of the live record (a short file leaves the fields it does not reach
    // as they are), put in force by the returned step.
    std::function<void()> Read(const PresetFiles& files) override;

private:
    imageops::TEffectParams& m_live;
};

}  // namespace filters
