/*
 * Converts single preset fields to and from text through member pointers, treating the field as a
 * flag when its flag pointer is set and as an integer otherwise.
 */
#include "filters/filter_params.h"

#include "base/text_convert.h"

namespace filters {

std::string ParamText(const FilterParams& params, const ParamField& field) {
    if (field.flag) return params.*field.flag ? "1" : "0";
    return std::to_string(params.*field.number);
}

void SetParamFromText(FilterParams& params, const ParamField& field, const std::string& text) {
    const int value = base::StrToInt(text);
    if (field.flag)
        params.*field.flag = value != 0;
    else
        params.*field.number = value;
}

}  // namespace filters
