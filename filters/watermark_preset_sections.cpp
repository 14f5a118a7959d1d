/*
 * Reading loads a copy of the live settings, and the returned step later moves it into them.
 */
#include "filters/watermark_preset_sections.h"

#include <memory>

namespace filters {

std::function<void()> WatermarkPresetPart::Read(const PresetFiles& files) {
    auto read = std::make_shared<WatermarkSettings>(m_live);
    read->Load(files.config);
    return [this, read] { m_live = std::move(*read); };
}

}  // namespace filters
