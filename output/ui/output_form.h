#pragma once

#include <QDialog>

namespace output {

// Output Settings
class TOutputForm final : public QDialog {
    Q_OBJECT
public:
    explicit TOutputForm(QWidget* parent = nullptr);
};

}  // namespace output
