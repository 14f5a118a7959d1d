#pragma once

#include <QStringList>

#include "output/message_log.h"

// Notes what the log's commands hand to the desktop instead of opening anything.
struct RecordingShell : output::DesktopShell {
    void OpenFile(const std::filesystem::path& file) override { calls << "open " + QString::fromStdString(file); }
    void OpenFolder(const std::filesystem::path& folder) override {
        calls << "folder " + QString::fromStdString(folder);
    }
    void ShowInFileManager(const std::filesystem::path& file) override {
        calls << "show " + QString::fromStdString(file);
    }
    QStringList calls;
};
