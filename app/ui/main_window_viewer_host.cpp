/*
 * Forwards each viewer request to the main window. Counts and paths come from the image list panel
 * and images from the before and after views. Loading goes through the main window's list click,
 * so the before view follows the selection, and the after view does too while tracking is on.
 */
#include "app/ui/main_window_viewer_host.h"

#include "app/ui/main_window.h"
#include "imagelist/ui/image_list_panel.h"
#include "preview/ui/image_view_widget.h"
#include "preview/ui/preview_panel.h"

namespace app {

int MainWindowViewerHost::EntryCount() const { return m_form.ImageListSide().Images().Count(); }

std::optional<int> MainWindowViewerHost::CurrentEntry() const { return m_form.ImageListSide().Current(); }

std::string MainWindowViewerHost::EntryPath(int index) const { return m_form.ImageListSide().Images().Entry(index); }

void MainWindowViewerHost::SelectAndLoad(int index) {
    // Selecting only this index makes it the current entry, which ListView1Click then loads.
    m_form.ImageListSide().SelectOnly(index);
    m_form.ListView1Click();
}

const imageops::TImageBuffer& MainWindowViewerHost::BeforeImage() const {
    return m_form.PreviewSide().Before().Image();
}

const imageops::TImageBuffer& MainWindowViewerHost::AfterImage() const { return m_form.PreviewSide().After().Image(); }

void MainWindowViewerHost::RefreshAfterView() { m_form.RefreshAfterView(); }

void MainWindowViewerHost::SetAfterViewTracking(bool on) { m_form.SetAfterViewTracking(on); }

void MainWindowViewerHost::ReloadCurrent() {
    // Forgetting the last click makes ListView1Click load again even when the current entry is the
    // one clicked last.
    m_form.ForgetLastClicked();
    m_form.ListView1Click();
}

}  // namespace app
