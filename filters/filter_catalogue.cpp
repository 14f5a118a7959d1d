/*
 * Looks captions up in the catalogue by linear scan, where the first exact match wins, and tests
 * captions for the trailing settings marker.
 */
#include "filters/filter_catalogue.h"

namespace filters {

std::optional<FilterKind> FindFilter(std::string_view caption) {
    for (const CatalogueEntry& entry : kFilterCatalogue)
        if (entry.name == caption) return entry.kind;
    return std::nullopt;
}

bool SaysNoSettings(std::string_view caption) { return !caption.ends_with('*'); }

}  // namespace filters
