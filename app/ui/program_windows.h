#pragma once

#include <memory>

namespace app {
class TForm1;
class TConfigForm;
}  // namespace app
namespace output {
class TOutputForm;
}
namespace filters {
class TMarkForm;
class TLoadFilterForm;
class TSaveFilterForm;
}  // namespace filters
namespace preview {
class TViewForm;
}

namespace app {

// The long-lived windows, one each, from start-up to exit.
struct ProgramWindows {
    output::TOutputForm* OutputForm = nullptr;
    filters::TMarkForm* MarkForm = nullptr;
    TForm1* Form1 = nullptr;
    preview::TViewForm* ViewForm = nullptr;
    TConfigForm* ConfigForm = nullptr;
    filters::TLoadFilterForm* LoadFilterForm = nullptr;
    filters::TSaveFilterForm* SaveFilterForm = nullptr;
};

ProgramWindows& Windows();

// Creates the windows: the output window, the main window (whose creation fills the watermark
// settings it keeps from the Default preset), the watermark window on those settings, and the
// rest. Destroys them in reverse order.
class WindowSet {
public:
    WindowSet();
    ~WindowSet();
    WindowSet(const WindowSet&) = delete;
    WindowSet& operator=(const WindowSet&) = delete;

private:
    struct Owned;
    std::unique_ptr<Owned> m_owned;
};

}  // namespace app
