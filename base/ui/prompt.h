#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <optional>

namespace base {

// What the program passes to an open or save dialog, so a test can check it.
struct FileDialogRequest {
    QString title;
    QString filter;         // Qt name-filter text, e.g. "Marvisto (*.mvsl)"
    QString defaultSuffix;  // without the dot; added to a typed name that has none
};

// What the font dialog starts with and what it hands back. The colour travels with the font
// as it does on the platform the settings come from; Qt's own font dialog leaves it as given.
struct FontChoice {
    QString family;
    int pointSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor colour;
};

// Every message box, question and file or folder dialog of the program goes through one
// Prompter, so tests can answer them and read their exact text, title, icon and buttons.
// A dialog a prompter does not answer counts as cancelled: an empty result.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual QMessageBox::StandardButton Message(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) = 0;
    // The open-image dialog: several image files, with a preview of the selected one.
    virtual QStringList OpenImageFiles(QWidget* parent);
    virtual QString OpenFile(QWidget* parent, const FileDialogRequest& request);
    // The dialog asks before it replaces an existing file.
    virtual QString SaveFile(QWidget* parent, const FileDialogRequest& request);
    virtual QString ChooseFolder(QWidget* parent, const QString& title);
    // nullopt when the dialog is cancelled.
    virtual std::optional<QColor> ChooseColour(QWidget* parent, const QColor& initial);
    virtual std::optional<FontChoice> ChooseFont(QWidget* parent, const FontChoice& initial);
    // The folder browser opened at initial; a prompter that does not care where it opens
    // answers through ChooseFolder.
    virtual QString ChooseFolderFrom(QWidget* parent, const QString& title, const QString& initial);
};

// The prompter in use: real message boxes unless a test installed another.
Prompter& CurrentPrompter();
// Installs a prompter (nullptr restores the real one); the caller keeps ownership.
void SetPrompter(Prompter* prompter);

// The open-image dialog belongs to the previews, above this folder, so the program installs
// the function that shows it; until then the real prompter's OpenImageFiles answers as
// cancelled. folder: where the dialog opens, set to where it was confirmed.
using ImageFilesDialog = QStringList (*)(QWidget* parent, QString& folder);
void SetImageFilesDialog(ImageFilesDialog show);

// The standard error box for an exception that escaped an event handler.
void ShowException(QWidget* parent, const QString& message);

}  // namespace base
