/*
 * Gives GUI tests a prompter whose every dialog answer comes from public fields set beforehand,
 * and which appends each request it receives to a matching list that tests inspect afterwards.
 * MainWindowEnvironment pairs it with a throwaway configuration folder: constructing one points
 * the project folder at a temporary directory, seeds the Default preset and installs the prompter,
 * and destroying it uninstalls the prompter before the prompter itself goes.
 */
#pragma once

#include <QList>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "base/project_dir.h"
#include "base/ui/prompt.h"

// Answers every dialog of the program from a script and records what was shown.
class ScriptedPrompter final : public base::Prompter {
public:
    struct Shown {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    QMessageBox::StandardButton Message(QWidget*, const QString& title, const QString& text, QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons) override {
        messages.append({title, text, icon, buttons});
        if (onMessage) onMessage();
        // Queued answers are used up in order, and once the queue is empty every further message
        // gets `answer`. With answers {No} and answer Ok, the first message returns No and all
        // later ones return Ok.
        return answers.isEmpty() ? answer : answers.takeFirst();
    }
    QStringList OpenImageFiles(QWidget*) override { return imageFiles; }
    QString OpenFile(QWidget*, const base::FileDialogRequest& request) override {
        requests.append(request);
        return openFile;
    }
    QString SaveFile(QWidget*, const base::FileDialogRequest& request) override {
        requests.append(request);
        return saveFile;
    }
    QString ChooseFolder(QWidget*, const QString& title) override {
        folderTitles.append(title);
        return folder;
    }
    std::optional<QColor> ChooseColour(QWidget*, const QColor& initial) override {
        colourStarts.append(initial);
        return colour;
    }
    std::optional<base::FontChoice> ChooseFont(QWidget*, const base::FontChoice& initial) override {
        fontStarts.append(initial);
        return font;
    }
    // Logs the initial folder here and the title through ChooseFolder, so one call grows both
    // folderInitials and folderTitles and returns `folder`.
    QString ChooseFolderFrom(QWidget* parent, const QString& title, const QString& initial) override {
        folderInitials.append(initial);
        return ChooseFolder(parent, title);
    }

    QMessageBox::StandardButton answer = QMessageBox::Ok;
    QList<QMessageBox::StandardButton> answers;  // given first, one per message, before `answer`
    std::function<void()> onMessage;             // runs while a message is shown
    QStringList imageFiles;
    QString openFile;
    QString saveFile;
    QString folder;
    std::optional<QColor> colour;  // nullopt: the colour dialog is cancelled
    std::optional<base::FontChoice> font;

    QList<Shown> messages;
    QList<base::FileDialogRequest> requests;
    QStringList folderTitles;
    QList<QColor> colourStarts;
    QList<base::FontChoice> fontStarts;
    QStringList folderInitials;
};

// A configuration folder with the Default preset the main window needs to start fully, and
// the scripted prompter installed for the test's lifetime.
class MainWindowEnvironment {
public:
    // Members are built before this body runs, so m_dir already exists here. The preset path is
    // joined to ConfigFolder() without a separator, so that string is taken to end in one.
    MainWindowEnvironment() {
        base::ProjectDir().SetConfigFolder(m_dir.path().toStdString() + "/config");
        std::filesystem::create_directories(base::ProjectDir().ConfigFolder() + "Filters");
        std::ofstream(base::ProjectDir().ConfigFolder() + "Filters/Default.filter") << "x";
        base::SetPrompter(&prompter);
    }
    // This body runs before the members are destroyed, so the global prompter pointer is cleared
    // while the prompter is still alive.
    ~MainWindowEnvironment() { base::SetPrompter(nullptr); }

    std::filesystem::path Folder() const { return m_dir.path().toStdString(); }
    std::string ConfigFolder() const { return m_dir.path().toStdString() + "/config/"; }

    ScriptedPrompter prompter;

private:
    QTemporaryDir m_dir;
};
