/*
 * Supplies the real prompter, which shows Qt message boxes and standard dialogs, and the switch
 * that lets a test install another prompter in its place. CurrentPrompter returns the installed
 * prompter or one function-local MessageBoxPrompter, so every caller reaches the same object. The
 * base Prompter's defaults answer each optional dialog as cancelled. The open-image dialog is
 * reached only through a function pointer set from outside, which is handed the remembered folder.
 */
#include "base/ui/prompt.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QSpacerItem>

namespace base {
namespace {

// A message box sizes itself to its text; the title bar is the window manager's and does not
// count, so a short text under a long title would cut the title. A spacer across the box's
// grid keeps it as wide as the title plus room for the title-bar buttons.
void WidenForTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 120;
    // The spacer goes into a new row below the existing ones and spans every column; its zero
    // height means it adds only width.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

class MessageBoxPrompter final : public Prompter {
public:
    QMessageBox::StandardButton Message(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) override {
        QMessageBox box(icon, title, text, buttons, parent);
        WidenForTitle(box);
        // exec returns the clicked standard button as an int.
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }

    QStringList OpenImageFiles(QWidget* parent) override;

    QString OpenFile(QWidget* parent, const FileDialogRequest& request) override {
        return Run(parent, request, QFileDialog::AcceptOpen);
    }

    QString SaveFile(QWidget* parent, const FileDialogRequest& request) override {
        return Run(parent, request, QFileDialog::AcceptSave);
    }

    QString ChooseFolder(QWidget* parent, const QString& title) override {
        return ChooseFolderFrom(parent, title, QString());
    }

    QString ChooseFolderFrom(QWidget* parent, const QString& title, const QString& initial) override {
        return QFileDialog::getExistingDirectory(parent, title, initial, QFileDialog::ShowDirsOnly);
    }

    std::optional<QColor> ChooseColour(QWidget* parent, const QColor& initial) override {
        const QColor colour = QColorDialog::getColor(initial, parent);
        // The colour dialog returns an invalid colour when cancelled, which becomes nullopt here.
        if (!colour.isValid()) return std::nullopt;
        return colour;
    }

    std::optional<FontChoice> ChooseFont(QWidget* parent, const FontChoice& initial) override {
        QFont font(initial.family);
        // A size of 0 or less leaves QFont's default point size in place.
        if (initial.pointSize > 0) font.setPointSize(initial.pointSize);
        font.setBold(initial.bold);
        font.setItalic(initial.italic);
        font.setUnderline(initial.underline);
        bool ok = false;
        font = QFontDialog::getFont(&ok, font, parent);
        if (!ok) return std::nullopt;
        return FontChoice{font.family(), font.pointSize(), font.bold(),
                          font.italic(), font.underline(), initial.colour};
    }

private:
    static QString Run(QWidget* parent, const FileDialogRequest& request, QFileDialog::AcceptMode mode) {
        QFileDialog dialog(parent, request.title, QString(), request.filter);
        dialog.setAcceptMode(mode);
        // Open mode accepts only an existing file, while save mode also accepts a new name.
        dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setDefaultSuffix(request.defaultSuffix);
        // A rejected dialog and an empty selection both give an empty string, the cancelled
        // answer.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().front();
    }

    QString m_imageFolder;  // where the open-image dialog was last confirmed
};

// Not owned; null means the real prompter is in use.
Prompter* g_prompter = nullptr;
ImageFilesDialog g_imageFilesDialog = nullptr;

QStringList MessageBoxPrompter::OpenImageFiles(QWidget* parent) {
    // m_imageFolder is passed by reference and lives in the single real prompter, so the next call
    // opens where the last one was confirmed.
    return g_imageFilesDialog ? g_imageFilesDialog(parent, m_imageFolder) : QStringList();
}

}  // namespace

QStringList Prompter::OpenImageFiles(QWidget*) { return {}; }
QString Prompter::OpenFile(QWidget*, const FileDialogRequest&) { return {}; }
QString Prompter::SaveFile(QWidget*, const FileDialogRequest&) { return {}; }
QString Prompter::ChooseFolder(QWidget*, const QString&) { return {}; }
std::optional<QColor> Prompter::ChooseColour(QWidget*, const QColor&) { return std::nullopt; }
std::optional<FontChoice> Prompter::ChooseFont(QWidget*, const FontChoice&) { return std::nullopt; }
// Forwarding drops initial, so a test prompter that overrides only ChooseFolder still answers this
// call.
QString Prompter::ChooseFolderFrom(QWidget* parent, const QString& title, const QString&) {
    return ChooseFolder(parent, title);
}

Prompter& CurrentPrompter() {
    // Created on the first call and kept for the whole program, so its remembered image folder
    // survives while a test prompter is installed.
    static MessageBoxPrompter real;
    return g_prompter ? *g_prompter : real;
}

void SetPrompter(Prompter* prompter) { g_prompter = prompter; }

void SetImageFilesDialog(ImageFilesDialog show) { g_imageFilesDialog = show; }

void ShowException(QWidget* parent, const QString& message) {
    CurrentPrompter().Message(parent, QApplication::applicationDisplayName(), message, QMessageBox::Critical,
                              QMessageBox::Ok);
}

}  // namespace base
