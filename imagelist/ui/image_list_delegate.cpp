/*
 * Paints the image list's items in one of two layouts, chosen by SetThumbnails: a row with the
 * path and a right-hand size column, or a cell with a thumbnail above the file name. Both take the
 * item's text as the file's path and ask the FileFactsCache for what they show. A missing result
 * paints as a blank column or as an empty frame.
 */
#include "imagelist/ui/image_list_delegate.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>

#include "imagelist/ui/file_facts_cache.h"

namespace imagelist {
namespace {

constexpr int kPadding = 6;

// Wide enough for "12000 × 12000   999.9 MB".
int ColumnWidth(const QFontMetrics& metrics) {
    return metrics.horizontalAdvance(QStringLiteral("12000 × 12000   999.9 MB")) + 2 * kPadding;
}

const QWidget* WidgetOf(const QStyleOptionViewItem& item) { return item.widget; }

// Without a widget, the application's style is used.
QStyle* StyleOf(const QStyleOptionViewItem& item) { return item.widget ? item.widget->style() : QApplication::style(); }

// Selected items use highlighted text, and items that are not enabled use the disabled colour
// group.
QColor TextColour(const QStyleOptionViewItem& item) {
    const QPalette::ColorGroup group = item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    return item.palette.color(group, item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
}

}  // namespace

ImageListDelegate::ImageListDelegate(FileFactsCache& facts, QObject* parent)
    : QStyledItemDelegate(parent), m_facts(facts) {}

// With a 16-pixel font height the cell is 120 by 130: the thumbnail plus four paddings across, and
// the thumbnail, three paddings and one text line down.
QSize ImageListDelegate::CellSize(const QFontMetrics& metrics) {
    const int side = FileFactsCache::kThumbnailSide;
    return {side + 4 * kPadding, side + 3 * kPadding + metrics.height()};
}

void ImageListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    // initStyleOption fills in the item's text and state from the model; the option passed in
    // stays untouched.
    initStyleOption(&item, index);
    painter->save();
    if (m_thumbnails)
        PaintThumbnail(painter, item);
    else
        PaintRow(painter, item);
    painter->restore();
}

QSize ImageListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (m_thumbnails) return CellSize(option.fontMetrics);
    return QStyledItemDelegate::sizeHint(option, index);
}

void ImageListDelegate::PaintRow(QPainter* painter, QStyleOptionViewItem& item) const {
    const ShownFacts* facts = m_facts.Facts(item.text);
    QStyle* style = StyleOf(item);
    // The selection spans the row; the path keeps the room left of the column.
    QStyleOptionViewItem row = item;
    // The first draw, without text, paints the background and selection across the whole row,
    // focus frame included.
    row.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, WidgetOf(item));
    // The column takes at most half the row: in a 300-pixel row it is at most 150 wide, whatever
    // the font.
    const int column = std::min(ColumnWidth(item.fontMetrics), item.rect.width() / 2);
    QStyleOptionViewItem path = item;
    path.rect.setRight(item.rect.right() - column);
    // The row draw has already painted the focus frame; the path draw would otherwise add a second
    // one around its part.
    path.state &= ~QStyle::State_HasFocus;
    style->drawControl(QStyle::CE_ItemViewItem, &path, painter, WidgetOf(item));
    if (!facts) return;
    QRect columnRect = item.rect;
    columnRect.setLeft(item.rect.right() - column + kPadding);
    columnRect.setRight(item.rect.right() - kPadding);
    painter->setPen(TextColour(item));
    painter->setFont(item.font);
    // Eliding from the left keeps the byte size, at the column's end, in view.
    painter->drawText(columnRect, Qt::AlignRight | Qt::AlignVCenter,
                      item.fontMetrics.elidedText(facts->column, Qt::ElideLeft, columnRect.width()));
}

void ImageListDelegate::PaintThumbnail(QPainter* painter, QStyleOptionViewItem& item) const {
    QStyle* style = StyleOf(item);
    // The whole cell shows the selection, not only where the style would put a text.
    item.showDecorationSelected = true;
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, WidgetOf(item));
    const int side = FileFactsCache::kThumbnailSide;
    // The frame is centred across the cell and one padding below its top.
    const QRect frame(item.rect.left() + (item.rect.width() - side) / 2, item.rect.top() + kPadding, side, side);
    if (const QImage* thumbnail = m_facts.Thumbnail(item.text)) {
        // The image is never scaled up: it is centred in the frame at its own size, or shrunk to
        // the frame if it is larger.
        const QSize size = thumbnail->size().boundedTo(frame.size());
        const QRect at(frame.left() + (side - size.width()) / 2, frame.top() + (side - size.height()) / 2, size.width(),
                       size.height());
        painter->drawImage(at, *thumbnail);
    } else {
        painter->setPen(item.palette.color(QPalette::Mid));
        painter->drawRect(frame.adjusted(0, 0, -1, -1));
        // This also queues the facts, which tell whether the frame should carry the warning sign.
        const ShownFacts* facts = m_facts.Facts(item.text);
        if (facts && facts->unreadable) {
            const int icon = side / 3;
            style->standardIcon(QStyle::SP_MessageBoxWarning, &item, WidgetOf(item))
                .paint(painter, QRect(frame.center() - QPoint(icon / 2, icon / 2), QSize(icon, icon)));
        }
    }
    QRect name = item.rect;
    name.setTop(frame.bottom() + kPadding);
    name.adjust(kPadding, 0, -kPadding, 0);
    painter->setPen(TextColour(item));
    painter->setFont(item.font);
    painter->drawText(name, Qt::AlignHCenter | Qt::AlignTop,
                      item.fontMetrics.elidedText(QFileInfo(item.text).fileName(), Qt::ElideMiddle, name.width()));
    if (item.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(item);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, WidgetOf(item));
    }
}

}  // namespace imagelist
