#include "filters/ui/save_filter_form.h"

namespace filters {

TSaveFilterForm::TSaveFilterForm(QWidget* parent) : QDialog(parent) {
    setObjectName("SaveFilterForm");
    setWindowTitle("Save Filter");
}

}  // namespace filters
