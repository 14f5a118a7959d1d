/*
 * Builds the read-only, single-selection preset list and refills it from a PresetStore.
 */
#include "filters/ui/preset_list_view.h"

#include <QTreeWidget>

#include "filters/preset_files.h"

namespace filters {

QTreeWidget* MakePresetListView(QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName("ListView1");
    list->setColumnCount(1);
    list->setHeaderLabels({"Filter List"});
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

void FillPresetList(QTreeWidget& list, const PresetStore& store) {
    list.clear();
    // clear() comes first, so filling the list on every showing replaces the old entries rather
    // than adding to them. Each item is created with the list as its parent and appears in the
    // order store.List() returns.
    for (const std::string& name : store.List()) new QTreeWidgetItem(&list, QStringList{QString::fromStdString(name)});
}

}  // namespace filters
