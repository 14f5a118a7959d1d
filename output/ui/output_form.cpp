#include "output/ui/output_form.h"

namespace output {

TOutputForm::TOutputForm(QWidget* parent) : QDialog(parent) {
    setObjectName("OutputForm");
    setWindowTitle("Output Settings");
}

}  // namespace output
