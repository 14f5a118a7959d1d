#include "app/ui/config_form.h"

namespace app {

TConfigForm::TConfigForm(QWidget* parent) : QDialog(parent) {
    setObjectName("ConfigForm");
    setWindowTitle("Options");
}

}  // namespace app
