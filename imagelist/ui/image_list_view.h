#pragma once

#include <QListWidget>
#include <optional>

namespace imagelist {

class FileFactsCache;
class ImageListDelegate;

// The image list control: several entries selectable, nothing editable, the selection kept
// visible without the focus. It reports the mouse and key events the main window acts on,
// and the local files dropped on it once drops are accepted. Each row shows its file's picture
// size and length (a column in list mode, a tool tip over a thumbnail), read in the background.
class ImageListView final : public QListWidget {
    Q_OBJECT
public:
    explicit ImageListView(QWidget* parent = nullptr);

    // The selected entry with the lowest index.
    std::optional<int> Current() const;
    // Shows these captions, selecting the rows whose flag is set.
    void ShowEntries(const std::vector<std::string>& captions, const std::vector<bool>& selected);
    // The selection flag of every row.
    std::vector<bool> SelectedRows() const;

    // Thumbnails in rows that wrap, or one path a line (the first mode).
    void SetThumbnails(bool on);
    bool Thumbnails() const { return viewMode() == QListView::IconMode; }
    FileFactsCache& Facts() const { return *m_facts; }
    // Reads the sizes and thumbnails again: the files may have changed on disk.
    void ReadFactsAgain();

signals:
    // A left click, or a key that made another entry current.
    void Clicked();
    // A double click, or Enter on a current entry.
    void DoubleClicked();
    void DeletePressed();
    // Right button pressed with a current entry.
    void PopupRequested(const QPoint& globalPosition);
    // In drop order; a URL that is no local file is passed as its text.
    void FilesDropped(const QStringList& paths);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FactsArrived(const QString& path);
    void Prefetch();

    FileFactsCache* m_facts;
    ImageListDelegate* m_delegate;
};

}  // namespace imagelist
