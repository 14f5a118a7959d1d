#pragma once

#include "filters/text_raster.h"

namespace filters {

// Text through QtGui (QTextLayout painted on a QImage), so it also works on the headless
// "offscreen" platform. Needs a QGuiApplication; without one both calls throw
// std::runtime_error.
class QtTextRaster final : public TextRaster {
public:
    std::vector<std::string> Families() const override;
    TextPlanes Draw(const TextRequest& request, imageops::TRGB ink) const override;
};

}  // namespace filters
