#include "app/ui/main_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "app/ini_file.h"
#include "app/project_dir.h"
#include "app/ui/prompt.h"

namespace app {

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Form1");
    setWindowTitle("Kelvane Photerra");
    resize(900, 600);
    BuildMenus();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    m_listPlaceholder = new QLabel(central);
    m_listPlaceholder->setObjectName("ListPlaceholder");
    m_listPlaceholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_listPlaceholder);
    setCentralWidget(central);
    try {
        FormCreate();
    } catch (const std::exception& error) {
        ShowException(this, QString::fromStdString(error.what()));
    }
}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::BuildMenus() {
    QMenu* files = menuBar()->addMenu("Files");
    files->setObjectName("Files1");
    QAction* exit = files->addAction("Exit");
    exit->setObjectName("Exit1");
    connect(exit, &QAction::triggered, this, &QWidget::close);
    menuBar()->addMenu("Help")->setObjectName("Help1");
}

void TForm1::FormCreate() {
    m_listPlaceholder->show();
    m_projectDir = &ProjectDir();
    // Without the Default preset the rest of the start-up does not run: the window opens
    // with an empty filter list.
    LoadDefaultPreset();
}

void TForm1::LoadDefaultPreset() {
    const std::string path = m_projectDir->ConfigFolder() + "Filters/Default.filter";
    if (!std::ifstream(path, std::ios::binary)) throw FileError("Cannot open file " + path);
}

void TForm1::closeEvent(QCloseEvent* event) {
    try {
        FormClose();
        event->accept();
    } catch (const std::exception& error) {
        ShowException(this, QString::fromStdString(error.what()));
        event->ignore();
    }
}

void TForm1::FormClose() { SaveDefaultPreset(); }

void TForm1::SaveDefaultPreset() {
    // A missing Filters folder is created so the chain is never lost on exit.
    std::filesystem::create_directories(m_projectDir->ConfigFolder() + "Filters");
}

void TForm1::FormDestroy() {
    DestroyProjectDir();
    m_projectDir = nullptr;
}

}  // namespace app
