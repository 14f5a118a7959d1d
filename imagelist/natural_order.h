#pragma once

#include <string_view>

namespace imagelist {

// Orders names as a person reads them: runs of digits compare by their value, so "img2" comes
// before "img10", and letters compare without regard to case. Names that read the same
// ("img02" and "img2", "A" and "a") are then ordered by their bytes, so the order is total
// and a scan lists the same folder the same way every time.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace imagelist
