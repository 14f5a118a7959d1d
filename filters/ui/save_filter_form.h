#pragma once

#include <QDialog>

namespace filters {

// Save Filter
class TSaveFilterForm final : public QDialog {
    Q_OBJECT
public:
    explicit TSaveFilterForm(QWidget* parent = nullptr);
};

}  // namespace filters
