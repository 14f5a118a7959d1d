/*
 * Shows the captions the panel passes in, mirrors its selection, and turns mouse, key and drop
 * events into signals the main window acts on. FileFactsCache reads each file's facts in the
 * background; when a path's facts arrive, FactsArrived sets the tool tips and repaints, and the
 * delegate draws rows or thumbnails from the same cache. ShowEntries rebuilds every row at once
 * and then prefetches facts for all rows in the current mode. SetThumbnails switches between list
 * and icon layout without changing whether drops are accepted.
 */
#include "imagelist/ui/image_list_view.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>

#include "imagelist/ui/file_facts_cache.h"
#include "imagelist/ui/image_list_delegate.h"

namespace imagelist {
namespace {

// A null MIME object counts as carrying no URLs, so drag enter, move and drop all reject it.
bool CarriesUrls(const QMimeData* data) { return data && data->hasUrls(); }

}  // namespace

ImageListView::ImageListView(QWidget* parent)
    : QListWidget(parent), m_facts(new FileFactsCache(this)), m_delegate(new ImageListDelegate(*m_facts, this)) {
    setItemDelegate(m_delegate);
    // The cache's Arrived signal is connected here, before any prefetch can start a read.
    connect(m_facts, &FileFactsCache::Arrived, this, &ImageListView::FactsArrived);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    // Long paths lose their middle, so the folder's start and the file name both stay readable.
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // Drops stay off until they are turned on from outside; SetThumbnails keeps whichever state is
    // set.
    setAcceptDrops(false);
    // The selection keeps its colour when the list loses the focus.
    QPalette colours = palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);
}

std::optional<int> ImageListView::Current() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    // selectedRows() is not in row order, so the minimum is scanned: with rows 5 and 2 selected,
    // Current returns 2.
    int lowest = rows.front().row();
    for (const QModelIndex& index : rows) lowest = std::min(lowest, index.row());
    return lowest;
}

void ImageListView::ShowEntries(const std::vector<std::string>& captions, const std::vector<bool>& selected) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(captions.size()));
    for (const std::string& caption : captions) texts << QString::fromStdString(caption);
    // clear() resets the scroll position; it is put back after addItems, once the scroll range
    // exists again, so a rebuild does not jump to the top.
    const int scrolled = verticalScrollBar()->value();
    clear();
    addItems(texts);
    verticalScrollBar()->setValue(scrolled);
    // One selection change for the whole list, not one per row.
    QItemSelection selection;
    // Flags beyond the captions are ignored, and rows without a flag stay unselected.
    for (std::size_t i = 0; i < selected.size() && i < captions.size(); ++i) {
        if (!selected[i]) continue;
        const QModelIndex index = model()->index(static_cast<int>(i), 0);
        selection.select(index, index);
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // Moving the current index to the first selected row without changing the selection lets arrow
    // keys step on from there.
    if (!selection.isEmpty())
        selectionModel()->setCurrentIndex(selection.front().topLeft(), QItemSelectionModel::NoUpdate);
    // Only facts already cached are applied here; the rest arrive later through FactsArrived.
    for (int row = 0; row < count(); ++row)
        if (const ShownFacts* facts = m_facts->Known(item(row)->text())) item(row)->setToolTip(facts->toolTip);
    Prefetch();
}

void ImageListView::Prefetch() {
    QStringList paths;
    paths.reserve(count());
    for (int row = 0; row < count(); ++row) paths << item(row)->text();
    m_facts->Prefetch(paths, Thumbnails());
}

void ImageListView::SetThumbnails(bool on) {
    if (on == Thumbnails()) return;
    // The mode settings below may change whether drops are accepted, so the earlier state is
    // restored on both the view and its viewport.
    const bool drops = acceptDrops();
    m_delegate->SetThumbnails(on);
    setViewMode(on ? QListView::IconMode : QListView::ListMode);
    // The icon mode would let the user drag the thumbnails about; the order is the list's.
    setMovement(QListView::Static);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setResizeMode(on ? QListView::Adjust : QListView::Fixed);
    // The view keeps the one size it measured for uniform rows: the cells would keep a row's.
    setUniformItemSizes(!on);
    setWrapping(on);
    // An empty size removes the grid in list mode.
    setGridSize(on ? ImageListDelegate::CellSize(fontMetrics()) : QSize());
    setAcceptDrops(drops);
    viewport()->setAcceptDrops(drops);
    Prefetch();
    if (const std::optional<int> current = Current()) scrollTo(model()->index(*current, 0));
}

// Forgetting the cache first makes Prefetch read every file again; the update repaints cells drawn
// from the old facts.
void ImageListView::ReadFactsAgain() {
    m_facts->Forget();
    Prefetch();
    viewport()->update();
}

void ImageListView::FactsArrived(const QString& path) {
    const ShownFacts* facts = m_facts->Known(path);
    if (!facts) return;
    // Several rows can hold the same path, and each one gets the tool tip.
    for (int row = 0; row < count(); ++row)
        if (item(row)->text() == path) item(row)->setToolTip(facts->toolTip);
    viewport()->update();
}

std::vector<bool> ImageListView::SelectedRows() const {
    std::vector<bool> rows(static_cast<std::size_t>(count()), false);
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows[static_cast<std::size_t>(index.row())] = true;
    return rows;
}

void ImageListView::mousePressEvent(QMouseEvent* event) {
    // The base class runs first so that a right press selects the row under the cursor before
    // Current is checked.
    QListWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton && Current()) emit PopupRequested(event->globalPosition().toPoint());
}

void ImageListView::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) emit Clicked();
}

void ImageListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

void ImageListView::keyPressEvent(QKeyEvent* event) {
    // Delete is consumed here and never reaches the base class's key handling.
    if (event->key() == Qt::Key_Delete) {
        emit DeletePressed();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && Current()) {
        emit DoubleClicked();
        event->accept();
        return;
    }
    // Stepping through the list with the keys shows each entry as a click would.
    const std::optional<int> before = Current();
    QListWidget::keyPressEvent(event);
    if (Current() && Current() != before) emit Clicked();
}

void ImageListView::dragEnterEvent(QDragEnterEvent* event) {
    if (CarriesUrls(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ImageListView::dragMoveEvent(QDragMoveEvent* event) {
    if (CarriesUrls(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ImageListView::dropEvent(QDropEvent* event) {
    if (!CarriesUrls(event->mimeData())) {
        event->ignore();
        return;
    }
    QStringList paths;
    // A URL that is not a local file is passed on as its text, in the order it was dropped.
    for (const QUrl& url : event->mimeData()->urls()) paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    event->acceptProposedAction();
    emit FilesDropped(paths);
}

}  // namespace imagelist
