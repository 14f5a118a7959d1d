/*
 * Builds the image-list panel: add and remove buttons, a list view stacked with a placeholder, a
 * count label, the thumbnails action, move buttons and a context menu, all wired to the ImageList
 * it keeps. The selection lives in the view while the user works. Each edit therefore first copies
 * it into the ImageList with TakeSelection, changes the list, and pushes entries and selection
 * back with ShowEntries. It then refreshes the count where it changed and emits EntriesChanged.
 * Dropped paths go through EntriesFromPaths, and the refused ones are named in one note.
 */
#include "imagelist/ui/image_list_panel.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <filesystem>

#include "app/run_options.h"
#include "base/ini_file.h"
#include "base/project_dir.h"
#include "base/ui/move_buttons.h"
#include "base/ui/prompt.h"
#include "imagelist/folder_scan.h"
#include "imagelist/list_file.h"
#include "imagelist/path_entries.h"
#include "imagelist/ui/image_list_view.h"
#include "output/codecs/codec_registry.h"

namespace imagelist {
namespace {

base::FileDialogRequest ListFileDialog(const QString& title) {
    return {title, QStringLiteral("Marvisto (*.mvsl)"), QStringLiteral("mvsl")};
}

// A fixed width and text under a 24-pixel icon keep the panel's buttons in one even column.
QToolButton* PanelButton(QWidget* parent, const QString& name, const QString& caption, QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFixedWidth(76);
    return button;
}

}  // namespace

// The option is read at each call, so a change in the run options counts for the next folder
// added.
bool IncludeSubfoldersOption() { return app::ProgramRunOptions().includeSubfolders; }

ImageListPanel::ImageListPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("ImageListPanel");

    QToolButton* addImage = PanelButton(this, "AddImageButton", "Add Image", QStyle::SP_FileIcon);
    QToolButton* addFolder = PanelButton(this, "AddFolderButton", "Add Folder", QStyle::SP_DirIcon);
    QToolButton* remove = PanelButton(this, "RemoveButton", " Remove   ", QStyle::SP_TrashIcon);
    connect(addImage, &QToolButton::clicked, this, &ImageListPanel::AddImage);
    connect(addFolder, &QToolButton::clicked, this, &ImageListPanel::AddFolder);
    connect(remove, &QToolButton::clicked, this, &ImageListPanel::Remove);

    m_listView1 = new ImageListView(this);
    m_listView1->setObjectName("ListView1");
    m_listView1->setAccessibleName("Files to Process");
    m_image1 = new QLabel(this);
    m_image1->setObjectName("Image1");
    m_image1->setAlignment(Qt::AlignCenter);
    m_image1->setWordWrap(true);
    m_image1->setText(
        QStringLiteral("<div style='font-size:28pt'>&#x2190;</div>"
                       "<p>Click <b>Add Image</b> or <b>Add Folder</b> at the left<br>"
                       "to add images to the list.</p>"));
    m_image1->setStyleSheet(
        QStringLiteral("QLabel#Image1 { border: 2px dashed #9aabbd; border-radius: 6px;"
                       " background: #f6f8fa; color: #4a5d72; }"));
    auto* listArea = new QWidget(this);
    m_listStack = new QStackedLayout(listArea);
    m_listStack->addWidget(m_listView1);
    m_listStack->addWidget(m_image1);
    // The view starts in front; ShowPlaceholder brings the placeholder forward.
    m_listStack->setCurrentWidget(m_listView1);

    m_label2 = new QLabel(this);
    m_label2->setObjectName("Label2");
    // The list is empty here, so the label starts as "No Files in List".
    m_label2->setText(QString::fromStdString(m_images.CountText()));

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(addImage);
    buttons->addWidget(addFolder);
    buttons->addWidget(remove);
    buttons->addStretch();
    m_thumbnails = new QAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), "&Thumbnails", this);
    m_thumbnails->setObjectName("ThumbnailsAction");
    m_thumbnails->setCheckable(true);
    m_thumbnails->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    m_thumbnails->setToolTip("Show thumbnails instead of paths (Ctrl+T)");
    // The view switches its layout itself; ThumbnailMode reads the state back from the view.
    connect(m_thumbnails, &QAction::toggled, m_listView1, &ImageListView::SetThumbnails);
    auto* thumbnailsButton = new QToolButton(this);
    thumbnailsButton->setObjectName("ThumbnailsButton");
    thumbnailsButton->setDefaultAction(m_thumbnails);
    thumbnailsButton->setIconSize(QSize(16, 16));
    thumbnailsButton->setAutoRaise(true);

    auto* underList = new QHBoxLayout;
    underList->addWidget(m_label2);
    underList->addStretch();
    underList->addWidget(thumbnailsButton);
    const base::MoveButtons moves = base::AddMoveButtons(underList, this, "ImageMove");
    connect(moves.up, &QToolButton::clicked, this, &ImageListPanel::MoveUp);
    connect(moves.down, &QToolButton::clicked, this, &ImageListPanel::MoveDown);
    connect(moves.top, &QToolButton::clicked, this, &ImageListPanel::MoveToTop);
    connect(moves.bottom, &QToolButton::clicked, this, &ImageListPanel::MoveToBottom);
    auto* column = new QVBoxLayout;
    column->addWidget(listArea, 1);
    column->addLayout(underList);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addLayout(buttons);
    root->addLayout(column, 1);

    m_popupMenu1 = new QMenu(this);
    m_popupMenu1->setObjectName("PopupMenu1");
    m_popupMenu1->addAction("Add File", this, &ImageListPanel::AddImage);
    m_popupMenu1->addAction("Add Folder", this, &ImageListPanel::AddFolder);
    m_popupMenu1->addAction("Remove File", this, &ImageListPanel::Remove);
    m_popupMenu1->addAction("Clear All", this, &ImageListPanel::Clear);
    m_popupMenu1->addSeparator();
    m_popupMenu1->addAction("Load List", this, &ImageListPanel::LoadList);
    m_popupMenu1->addAction("Save List", this, &ImageListPanel::SaveList);
    m_popupMenu1->addSeparator();
    m_popupMenu1->addAction("Select All", this, &ImageListPanel::SelectAll);
    m_popupMenu1->addAction("Select None", this, &ImageListPanel::SelectNone);

    connect(m_listView1, &ImageListView::Clicked, this, &ImageListPanel::EntryClicked);
    connect(m_listView1, &ImageListView::DoubleClicked, this, &ImageListPanel::EntryDoubleClicked);
    connect(m_listView1, &ImageListView::DeletePressed, this, &ImageListPanel::Remove);
    // The menu opens at the point the view passes with the request.
    connect(m_listView1, &ImageListView::PopupRequested, m_popupMenu1,
            [this](const QPoint& at) { m_popupMenu1->popup(at); });
    // After the drop has ended: the message boxes must not run inside the drag and drop.
    connect(m_listView1, &ImageListView::FilesDropped, this, &ImageListPanel::FilesDropped, Qt::QueuedConnection);
}

std::optional<int> ImageListPanel::Current() const { return m_listView1->Current(); }

void ImageListPanel::ShowPlaceholder() { m_listStack->setCurrentWidget(m_image1); }

void ImageListPanel::ShowList() { m_listStack->setCurrentWidget(m_listView1); }

void ImageListPanel::AcceptDrops() {
    // Drops land on the control's viewport; nothing else of the window takes them.
    m_listView1->setAcceptDrops(true);
    m_listView1->viewport()->setAcceptDrops(true);
}

void ImageListPanel::RefreshCountLabel() { m_label2->setText(QString::fromStdString(m_images.CountText())); }

void ImageListPanel::TakeSelection() {
    // Rows past the end of the view's vector count as unselected.
    const std::vector<bool> rows = m_listView1->SelectedRows();
    for (int i = 0; i < m_images.Count(); ++i)
        m_images.SetSelected(i, i < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(i)]);
}

void ImageListPanel::ShowEntries() {
    // ImageList gives its flags only one at a time, so they are gathered into a vector for the
    // view.
    std::vector<bool> selected(static_cast<std::size_t>(m_images.Count()));
    for (int i = 0; i < m_images.Count(); ++i) selected[static_cast<std::size_t>(i)] = m_images.Selected(i);
    m_listView1->ShowEntries(m_images.Entries(), selected);
}

void ImageListPanel::AddEntries(const std::vector<std::string>& paths, const std::vector<std::string>& roots) {
    // The selection is taken before Append so it survives the rebuild; appended entries start
    // unselected.
    TakeSelection();
    m_images.Append(paths, roots);
    ShowEntries();
    RefreshCountLabel();
    // The first entries replace the placeholder with the list.
    ShowList();
    emit EntriesChanged();
}

void ImageListPanel::AddImage() {
    const QStringList files = base::CurrentPrompter().OpenImageFiles(window());
    if (files.isEmpty()) return;
    std::vector<std::string> paths;
    for (const QString& file : files) paths.push_back(file.toStdString());
    // Files chosen one by one get no root.
    AddEntries(paths);
}

void ImageListPanel::AddFolder() {
    const QString folder = base::CurrentPrompter().ChooseFolder(window(), "Please choose directory");
    if (folder.isEmpty()) return;
    std::vector<std::string> paths;
    // The output folder is left out of the scan, so files written there are not added.
    ScanFolder(folder.toStdString(), IncludeSubfoldersOption(), output::codecs::ReaderTakes, paths, OutputFolder());
    // Every file found, even one in a subfolder, gets the chosen folder as its root.
    AddEntries(paths, std::vector<std::string>(paths.size(), folder.toStdString()));
}

std::string ImageListPanel::OutputFolder() {
    // Without a project folder, nothing is skipped.
    return base::ProjectDirExists() ? base::ProjectDir().OutputFolder() : std::string();
}

void ImageListPanel::AddPaths(const std::vector<std::string>& paths) {
    // A single file is accepted by its extension, using the same reader test as the folder scan.
    const PathEntries found = EntriesFromPaths(
        paths, IncludeSubfoldersOption(), output::codecs::ReaderTakes,
        [](const std::filesystem::path& file) { return output::codecs::ReaderTakes(LowerExtension(file)); },
        OutputFolder());
    if (!found.entries.empty()) AddEntries(found.entries, found.roots);
    if (found.refused.empty()) return;
    // A file manager can hand over hundreds of files; the note names the first few.
    constexpr std::size_t kNamed = 10;
    QString text = QStringLiteral("Not added to the list:");
    // With 13 refused paths, the note names the first 10 and ends with "and 3 more".
    for (std::size_t i = 0; i < std::min(kNamed, found.refused.size()); ++i)
        text += '\n' + QString::fromStdString(found.refused[i]);
    if (found.refused.size() > kNamed) text += QStringLiteral("\nand %1 more").arg(found.refused.size() - kNamed);
    base::CurrentPrompter().Message(window(), "Note", text, QMessageBox::Information, QMessageBox::Ok);
}

// Taken as the paths the program starts with: folders are scanned, list files read, and one
// note names what was refused.
void ImageListPanel::FilesDropped(const QStringList& paths) {
    std::vector<std::string> files;
    for (const QString& path : paths) files.push_back(path.toStdString());
    AddPaths(files);
}

void ImageListPanel::RestoreEntries(const std::vector<std::string>& entries, const std::vector<std::string>& roots) {
    // An empty restore leaves the list and its placeholder alone and signals nothing.
    if (!entries.empty()) AddEntries(entries, roots);
}

void ImageListPanel::Remove() {
    TakeSelection();
    // With nothing selected, nothing changes and no signal is sent.
    if (m_images.Count() == 0 || !m_images.Current()) return;
    m_images.RemoveSelected();
    ShowEntries();
    RefreshCountLabel();
    emit EntriesChanged();
}

void ImageListPanel::Clear() {
    // An empty list is cleared without asking.
    if (m_images.Count() == 0) return;
    const QMessageBox::StandardButton answer =
        base::CurrentPrompter().Message(window(), "Clear the list", "Do you want to clear the list?",
                                        QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel);
    // Only Cancel keeps the list; any other answer clears it.
    if (answer == QMessageBox::Cancel) return;
    m_images.Clear();
    ShowEntries();
    RefreshCountLabel();
    emit EntriesChanged();
}

void ImageListPanel::LoadList() {
    const QString path = base::CurrentPrompter().OpenFile(window(), ListFileDialog("Load List"));
    if (path.isEmpty()) return;
    // The list is cleared before reading, so a failed load leaves an empty list rather than the
    // old one.
    m_images.Clear();
    try {
        // Loaded entries get no roots and no selection.
        m_images.Replace(LoadListFile(path.toStdString()));
        // The list comes forward only after a successful load.
        ShowList();
    } catch (const base::FileError& error) {
        // The list stays empty; its count label must say so too.
        base::ShowException(window(), QString::fromStdString(error.what()));
    }
    ShowEntries();
    RefreshCountLabel();
    emit EntriesChanged();
}

void ImageListPanel::SaveList() {
    const QString path = base::CurrentPrompter().SaveFile(window(), ListFileDialog("Save List"));
    if (path.isEmpty()) return;
    try {
        // A failed save leaves the list as it is and only shows the error.
        SaveListFile(path.toStdString(), m_images.Entries());
    } catch (const base::FileError& error) {
        base::ShowException(window(), QString::fromStdString(error.what()));
    }
}

// Moves keep the count, so the label is not refreshed.
void ImageListPanel::MoveSelected(void (ImageList::*step)()) {
    TakeSelection();
    (m_images.*step)();
    ShowEntries();
    emit EntriesChanged();
}

void ImageListPanel::MoveUp() { MoveSelected(&ImageList::MoveUp); }
void ImageListPanel::MoveDown() { MoveSelected(&ImageList::MoveDown); }
void ImageListPanel::MoveToTop() { MoveSelected(&ImageList::MoveToTop); }
void ImageListPanel::MoveToBottom() { MoveSelected(&ImageList::MoveToBottom); }

void ImageListPanel::SelectOnly(int index) {
    // An index outside the list leaves the selection as it is.
    if (index < 0 || index >= m_images.Count()) return;
    m_images.SelectAll(false);
    m_images.SetSelected(index, true);
    ShowEntries();
}

// setChecked emits toggled only when the state changes, and the connection passes it on to the
// view.
void ImageListPanel::SetThumbnailMode(bool on) { m_thumbnails->setChecked(on); }

bool ImageListPanel::ThumbnailMode() const { return m_listView1->Thumbnails(); }

void ImageListPanel::ReadFactsAgain() { m_listView1->ReadFactsAgain(); }

// The selection changes in the view only; the list takes it up at the next TakeSelection.
void ImageListPanel::SelectAll() { m_listView1->selectAll(); }
void ImageListPanel::SelectNone() { m_listView1->clearSelection(); }

}  // namespace imagelist
