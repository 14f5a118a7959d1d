#pragma once

#include "filters/preset_files.h"
#include "filters/watermark_settings.h"

namespace filters {

// The watermark settings as a part of a preset: their sections of the ".Config" file.
class WatermarkPresetPart final : public PresetPart {
public:
    explicit WatermarkPresetPart(WatermarkSettings& live) : m_live(live) {}

    void Save(const PresetFiles& files) override { m_live.Save(files.config); }
    // Reads into a copy of the live settings (so a key missing from the file leaves what
    // the live settings leave, such as the alignment), put in force by the returned step.
    std::function<void()> Read(const PresetFiles& files) override;

private:
    WatermarkSettings& m_live;
};

}  // namespace filters
