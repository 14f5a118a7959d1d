/*
 * Declares the adapter that gives the viewer the ViewerHost interface, with each call forwarded to
 * the main window's image list and previews.
 */
#pragma once

#include "preview/ui/view_form.h"

namespace app {

class TForm1;

// The viewer's access to the main window's image list and previews.
class MainWindowViewerHost final : public preview::ViewerHost {
public:
    explicit MainWindowViewerHost(TForm1& form) : m_form(form) {}

    int EntryCount() const override;
    std::optional<int> CurrentEntry() const override;
    std::string EntryPath(int index) const override;
    void SelectAndLoad(int index) override;
    const imageops::TImageBuffer& BeforeImage() const override;
    const imageops::TImageBuffer& AfterImage() const override;
    void RefreshAfterView() override;
    void SetAfterViewTracking(bool on) override;
    void ReloadCurrent() override;

private:
    // A reference, not owned: calls are valid only while the main window exists.
    TForm1& m_form;
};

}  // namespace app
