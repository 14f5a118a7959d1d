#pragma once

#include <QDialog>

namespace app {

// Options
class TConfigForm final : public QDialog {
    Q_OBJECT
public:
    explicit TConfigForm(QWidget* parent = nullptr);
};

}  // namespace app
