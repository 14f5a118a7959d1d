#pragma once

#include <QWidget>
#include <optional>

#include "imagelist/image_list.h"

class QAction;
class QLabel;
class QMenu;
class QStackedLayout;

namespace imagelist {

class ImageListView;

// The image list side of the main window: the list control (ListView1) with its placeholder
// (Image1), the buttons at its left, the count label (Label2), the four arrow buttons, the
// pop-up menu, and the commands that the buttons, the Files menu and the pop-up share.
class ImageListPanel final : public QWidget {
    Q_OBJECT
public:
    explicit ImageListPanel(QWidget* parent = nullptr);

    // The entries in list order; their selection is the control's as of the last command.
    const ImageList& Images() const { return m_images; }
    std::optional<int> Current() const;

    // The placeholder in place of the list, until the first add or loaded list.
    void ShowPlaceholder();
    // From now on files dropped on the list control are added.
    void AcceptDrops();
    void RefreshCountLabel();

    void AddImage();
    void AddFolder();
    // The files, folders and list files the program was started with or that were dropped on
    // the list (files any reader takes); one note says which were not added and why.
    void AddPaths(const std::vector<std::string>& paths);
    // Entries kept from the last run of the program, as they were, each with its root (missing
    // roots count as empty).
    void RestoreEntries(const std::vector<std::string>& entries, const std::vector<std::string>& roots);
    void Remove();
    void Clear();
    void LoadList();
    void SaveList();
    void MoveUp();
    void MoveDown();
    void MoveToTop();
    void MoveToBottom();
    void SelectAll();
    void SelectNone();
    // Makes entry index the only selected one (the viewer steps through the list this way).
    void SelectOnly(int index);

    // The checkable command that shows thumbnails instead of paths, on the panel's button and
    // in the window's View menu.
    QAction* ThumbnailsAction() const { return m_thumbnails; }
    void SetThumbnailMode(bool on);
    bool ThumbnailMode() const;
    // Shows the files' sizes and thumbnails as they are on disk now (after a run).
    void ReadFactsAgain();

signals:
    // A left click on the list control.
    void EntryClicked();
    void EntryDoubleClicked();
    // Entries were added, removed, moved or replaced.
    void EntriesChanged();

private:
    void FilesDropped(const QStringList& paths);
    void ShowList();
    void TakeSelection();
    void ShowEntries();
    // Appends entries, refreshes the count label and shows the list for good.
    void AddEntries(const std::vector<std::string>& paths, const std::vector<std::string>& roots = {});
    void MoveSelected(void (ImageList::*step)());
    // The folder the next run writes into: pictures converted before into it, when it lies
    // inside a folder being scanned, are no sources.
    static std::string OutputFolder();

    ImageList m_images;
    ImageListView* m_listView1;
    QLabel* m_image1;
    QLabel* m_label2;
    QStackedLayout* m_listStack;
    QMenu* m_popupMenu1;
    QAction* m_thumbnails;
};

// The include-subfolders run option in force (loaded from Config.ini by the Options window).
bool IncludeSubfoldersOption();

}  // namespace imagelist
