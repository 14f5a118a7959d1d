#include "output/ui/output_form.h"

namespace output {

void TOutputForm::StartRun(const std::filesystem::path&) {}

}  // namespace output
