/*
 * Shows a MessageLog in a four-column list and keeps the two in step. Rows are appended to the log
 * and the list together, so a log row's position equals its item's index, which SetRowStatus,
 * ShowFirstFailure and the delete commands rely on. The file commands pass the selected index and
 * a DesktopShell to the log; that shell is the built-in Qt one unless a test supplies another. Two
 * bars report the run: one shows a percentage, the other shows files finished under a "File n of
 * N" label.
 */
#include "output/ui/message_log_page.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "base/ui/prompt.h"
#include "output/ui/desktop_shell.h"

namespace output {
namespace {

// The expanding width makes the buttons share the width of their column.
QToolButton* LogButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// The column order is output name, source name, status text, detail; SetRowStatus writes columns 2
// and 3 by these positions.
QStringList Columns(const LogRow& row) {
    return {QString::fromStdString(row.outputName), QString::fromStdString(row.sourceName),
            QString::fromStdString(row.StatusText()), QString::fromStdString(row.detail)};
}

}  // namespace

// m_realShell is declared before m_shell, so it already exists when m_shell is pointed at it here.
MessageLogPage::MessageLogPage(QWidget* parent)
    : QWidget(parent), m_realShell(std::make_unique<QtDesktopShell>()), m_shell(m_realShell.get()) {
    setObjectName("MessageLogPage");
    m_listView2 = new QTreeWidget(this);
    m_listView2->setObjectName("ListView2");
    m_listView2->setHeaderLabels({"Outpu Filename", "Source FileName", "Stats", "Detail"});
    m_listView2->setRootIsDecorated(false);
    m_listView2->setUniformRowHeights(true);
    m_listView2->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView2->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Columns are sized to their contents by ResizeColumns rather than stretched.
    m_listView2->header()->setStretchLastSection(false);
    m_listView2->header()->setSectionsMovable(false);
    ResizeColumns();

    QToolButton* openFile = LogButton(this, "SpeedButton2", "Open File");
    QToolButton* openFolder = LogButton(this, "SpeedButton3", "Open Folder");
    QToolButton* deleteFile = LogButton(this, "SpeedButton4", "Delete File");
    QToolButton* deleteAll = LogButton(this, "SpeedButton5", "Delete All");
    auto* buttons = new QVBoxLayout;
    // Kept so that SetCommandsEnabled can switch all four buttons together.
    m_buttons = {openFile, openFolder, deleteFile, deleteAll};
    for (QToolButton* button : m_buttons) buttons->addWidget(button);
    buttons->addStretch();

    m_progressBar1 = new QProgressBar(this);
    m_progressBar1->setObjectName("ProgressBar1");
    m_progressBar1->setRange(0, 100);
    m_progressBar1->setValue(0);
    m_progressBar1->setTextVisible(false);
    m_progressBar1->setFixedHeight(8);
    m_fileProgress = new QProgressBar(this);
    m_fileProgress->setObjectName("FileProgress");
    // A 0..1 range at value 0 shows an empty bar before any file, and the empty format hides the
    // text.
    m_fileProgress->setRange(0, 1);
    m_fileProgress->setValue(0);
    m_fileProgress->setFormat(QString());

    auto* top = new QHBoxLayout;
    top->addWidget(m_listView2, 1);
    top->addLayout(buttons);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top, 1);
    root->addWidget(m_fileProgress);
    root->addWidget(m_progressBar1);

    connect(openFile, &QToolButton::clicked, this, &MessageLogPage::SpeedButton2Click);
    // Open Folder only emits the signal; the owner picks the folder and calls OpenFolder.
    connect(openFolder, &QToolButton::clicked, this, &MessageLogPage::OpenFolderClicked);
    connect(deleteFile, &QToolButton::clicked, this, &MessageLogPage::SpeedButton4Click);
    connect(deleteAll, &QToolButton::clicked, this, &MessageLogPage::SpeedButton5Click);
    connect(m_listView2, &QTreeWidget::itemDoubleClicked, this, &MessageLogPage::ListView2DblClick);
}

MessageLogPage::~MessageLogPage() = default;

void MessageLogPage::ResizeColumns() {
    for (int column = 0; column < m_listView2->columnCount(); ++column) m_listView2->resizeColumnToContents(column);
}

std::uint64_t MessageLogPage::AddRow(const std::filesystem::path& source, const std::filesystem::path& output,
                                     const std::string& name) {
    const std::uint64_t id = m_log.Append(source, output, name);
    // The new log row is last, so the item appended here gets the same index.
    m_listView2->addTopLevelItem(new QTreeWidgetItem(Columns(m_log.Rows().back())));
    ResizeColumns();
    return id;
}

void MessageLogPage::SetRowStatus(std::uint64_t id, LogStatus status, const std::string& reason,
                                  const std::string& detail) {
    m_log.SetStatus(id, status, reason, detail);
    const auto& rows = m_log.Rows();
    // The row is found by id, and its item by the row's position, which works because the list and
    // the log hold the same order.
    const auto row = std::find_if(rows.begin(), rows.end(), [id](const LogRow& r) { return r.id == id; });
    if (row == rows.end()) return;
    if (QTreeWidgetItem* item = m_listView2->topLevelItem(static_cast<int>(row - rows.begin()))) {
        item->setText(2, QString::fromStdString(row->StatusText()));
        // The window keeps its size, so a long detail is also the cell's tool tip.
        item->setText(3, QString::fromStdString(row->detail));
        item->setToolTip(3, item->text(3));
    }
    ResizeColumns();
}

void MessageLogPage::Clear() {
    m_log.Clear();
    m_listView2->clear();
    m_progressBar1->setValue(0);
    m_fileProgress->setRange(0, 1);
    m_fileProgress->setValue(0);
    m_fileProgress->setFormat(QString());
}

void MessageLogPage::ScrollDown() {
    QScrollBar* bar = m_listView2->verticalScrollBar();
    // The bar clamps values above its maximum, so a call at the bottom changes nothing.
    bar->setValue(bar->value() + 7);
}

void MessageLogPage::SetProgress(int percent) { m_progressBar1->setValue(std::clamp(percent, 0, 100)); }

void MessageLogPage::SetFileProgress(int fileNumber, int finished, int count) {
    // With count 0 the range becomes 0..1 rather than 0..0, which would turn the bar into a busy
    // indicator. For example, 3 finished of 10 fills 30%.
    m_fileProgress->setRange(0, std::max(1, count));
    m_fileProgress->setValue(std::clamp(finished, 0, std::max(1, count)));
    m_fileProgress->setFormat(QStringLiteral("File %1 of %2").arg(fileNumber).arg(count));
}

bool MessageLogPage::ShowFirstFailure() {
    const auto& rows = m_log.Rows();
    const auto failed =
        std::find_if(rows.begin(), rows.end(), [](const LogRow& row) { return row.status == LogStatus::Error; });
    if (failed == rows.end()) return false;
    QTreeWidgetItem* item = m_listView2->topLevelItem(static_cast<int>(failed - rows.begin()));
    if (!item) return false;
    m_listView2->setCurrentItem(item);
    m_listView2->scrollToItem(item);
    m_listView2->setFocus();
    return true;
}

int MessageLogPage::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = m_listView2->selectedItems();
    // With single selection, the front item is the only selected one.
    return selected.isEmpty() ? -1 : m_listView2->indexOfTopLevelItem(selected.front());
}

void MessageLogPage::SetDesktopShell(DesktopShell* shell) { m_shell = shell ? shell : m_realShell.get(); }

void MessageLogPage::OpenFolder(const std::filesystem::path& folder) {
    m_log.OpenFolder(SelectedRow(), folder, *m_shell);
}

void MessageLogPage::SpeedButton2Click() { m_log.OpenFile(SelectedRow(), *m_shell); }

void MessageLogPage::ListView2DblClick() {
    // Checks the flag itself, because SetCommandsEnabled disables only the buttons, not the list.
    if (m_commandsEnabled) SpeedButton2Click();
}

void MessageLogPage::SetCommandsEnabled(bool enabled) {
    m_commandsEnabled = enabled;
    for (QToolButton* button : m_buttons) button->setEnabled(enabled);
}

void MessageLogPage::SpeedButton4Click() {
    const int index = SelectedRow();
    if (index < 0) return;
    // The log row is removed first, then the item at the same index, so both keep the same order.
    m_log.DeleteFile(index);
    delete m_listView2->takeTopLevelItem(index);
}

void MessageLogPage::SpeedButton5Click() {
    // An empty log asks nothing.
    if (m_log.Empty()) return;
    if (base::CurrentPrompter().Message(window(), QString::fromUtf8(kDeleteAllTitle.data(), kDeleteAllTitle.size()),
                                        QString::fromUtf8(kDeleteAllQuestion.data(), kDeleteAllQuestion.size()),
                                        QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // Empties the list too, but leaves the progress bars as they are, unlike Clear().
    m_log.DeleteAll();
    m_listView2->clear();
}

}  // namespace output
