#pragma once

#include <QDialog>

namespace filters {

// Water Mark
class TMarkForm final : public QDialog {
    Q_OBJECT
public:
    explicit TMarkForm(QWidget* parent = nullptr);
};

}  // namespace filters
