#pragma once

#include <QDialog>

namespace preview {

// View
class TViewForm final : public QDialog {
    Q_OBJECT
public:
    explicit TViewForm(QWidget* parent = nullptr);
};

}  // namespace preview
