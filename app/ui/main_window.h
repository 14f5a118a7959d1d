#pragma once

#include <QMainWindow>

class QAction;
class QLabel;

namespace app {

class TProjectDir;

// The main window: image list, filter list and the before/after previews.
class TForm1 final : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void FormDestroy();
    void LoadDefaultPreset();
    void SaveDefaultPreset();
    void BuildMenus();

    TProjectDir* m_projectDir = nullptr;
    QLabel* m_listPlaceholder = nullptr;
};

}  // namespace app
