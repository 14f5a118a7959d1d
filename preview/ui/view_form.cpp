#include "preview/ui/view_form.h"

namespace preview {

TViewForm::TViewForm(QWidget* parent) : QDialog(parent) {
    setObjectName("ViewForm");
    setWindowTitle("View");
}

}  // namespace preview
