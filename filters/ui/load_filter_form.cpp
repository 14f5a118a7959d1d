#include "filters/ui/load_filter_form.h"

namespace filters {

TLoadFilterForm::TLoadFilterForm(QWidget* parent) : QDialog(parent) {
    setObjectName("LoadFilterForm");
    setWindowTitle("Load Filter");
}

}  // namespace filters
