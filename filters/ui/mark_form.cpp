#include "filters/ui/mark_form.h"

namespace filters {

TMarkForm::TMarkForm(QWidget* parent) : QDialog(parent) {
    setObjectName("MarkForm");
    setWindowTitle("Water Mark");
}

}  // namespace filters
