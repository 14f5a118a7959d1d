#pragma once

#include <QDialog>

namespace filters {

// Load Filter
class TLoadFilterForm final : public QDialog {
    Q_OBJECT
public:
    explicit TLoadFilterForm(QWidget* parent = nullptr);
};

}  // namespace filters
