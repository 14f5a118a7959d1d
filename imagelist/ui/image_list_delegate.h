#pragma once

#include <QStyledItemDelegate>

namespace imagelist {

class FileFactsCache;

// Paints an image list row: in list mode the path with the picture's size and the file's size
// in a column at the right; in thumbnail mode the thumbnail (a frame while it is made, a
// warning sign for a file that does not read) over the file's name. What it shows it takes from
// the cache, which queues what is missing.
class ImageListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    ImageListDelegate(FileFactsCache& facts, QObject* parent);

    void SetThumbnails(bool on) { m_thumbnails = on; }
    // The room of one thumbnail with its name.
    static QSize CellSize(const QFontMetrics& metrics);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void PaintRow(QPainter* painter, QStyleOptionViewItem& item) const;
    void PaintThumbnail(QPainter* painter, QStyleOptionViewItem& item) const;

    FileFactsCache& m_facts;
    bool m_thumbnails = false;
};

}  // namespace imagelist
