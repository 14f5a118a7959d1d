#pragma once

class QTreeWidget;
class QWidget;

namespace filters {

class PresetStore;

// The list of stored presets both preset dialogs show: one column "Filter List", whole rows
// selected, one at a time, captions not editable.
QTreeWidget* MakePresetListView(QWidget* parent);
// Replaces the entries by the presets the store lists now.
void FillPresetList(QTreeWidget& list, const PresetStore& store);

}  // namespace filters
