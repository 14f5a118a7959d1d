#include "app/ui/program_windows.h"

#include "app/ui/config_form.h"
#include "app/ui/main_window.h"
#include "app/ui/main_window_viewer_host.h"
#include "filters/ui/load_filter_form.h"
#include "filters/ui/mark_form.h"
#include "filters/ui/save_filter_form.h"
#include "imagelist/ui/image_list_panel.h"
#include "imageops/image_buffer.h"
#include "output/batch_engine.h"
#include "output/format_catalogue.h"
#include "output/ui/output_form.h"
#include "preview/ui/view_form.h"

namespace app {

ProgramWindows& Windows() {
    static ProgramWindows windows;
    return windows;
}

struct WindowSet::Owned {
    std::unique_ptr<output::TOutputForm> outputForm;
    std::unique_ptr<filters::TMarkForm> markForm;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<preview::TViewForm> viewForm;
    std::unique_ptr<MainWindowViewerHost> viewerHost;
    std::unique_ptr<TConfigForm> configForm;
    std::unique_ptr<filters::TLoadFilterForm> loadFilterForm;
    std::unique_ptr<filters::TSaveFilterForm> saveFilterForm;
};

WindowSet::WindowSet() : m_owned(std::make_unique<Owned>()) {
    ProgramWindows& w = Windows();
    m_owned->outputForm = std::make_unique<output::TOutputForm>();
    w.OutputForm = m_owned->outputForm.get();
    m_owned->form1 = std::make_unique<TForm1>();
    w.Form1 = m_owned->form1.get();
    // The watermark window edits the settings the main window keeps (and its start-up filled
    // from the Default preset); it has no owner.
    m_owned->markForm = std::make_unique<filters::TMarkForm>(w.Form1->Watermark(), w.Form1->Raster());
    w.MarkForm = m_owned->markForm.get();
    m_owned->viewForm = std::make_unique<preview::TViewForm>(w.Form1);
    w.ViewForm = m_owned->viewForm.get();
    // Owned by the output window, which opens it: a dialog stacks its owner right under it, so
    // an Options dialog of the main window would put that over the output window.
    m_owned->configForm = std::make_unique<TConfigForm>(w.OutputForm);
    w.ConfigForm = m_owned->configForm.get();
    m_owned->loadFilterForm = std::make_unique<filters::TLoadFilterForm>(w.Form1->Presets(), w.Form1);
    w.LoadFilterForm = m_owned->loadFilterForm.get();
    m_owned->saveFilterForm = std::make_unique<filters::TSaveFilterForm>(
        w.Form1->Presets(), [form = w.Form1](const std::filesystem::path& file) { form->SavePreset(file); }, w.Form1);
    w.SaveFilterForm = m_owned->saveFilterForm.get();

    m_owned->viewerHost = std::make_unique<MainWindowViewerHost>(*w.Form1);
    w.ViewForm->SetHost(m_owned->viewerHost.get());
    w.Form1->SetViewerOpener([viewer = w.ViewForm] { viewer->Open(); });
    w.Form1->SetOutputOpener([output = w.OutputForm](const imageops::TImageBuffer& preview) {
        output->SetPreviewImage(preview);
        output->exec();
    });
    w.OutputForm->SetOptionsOpener([options = w.ConfigForm] { options->exec(); });
    w.ConfigForm->SetExampleExtension(
        [output = w.OutputForm] { return output::WrittenExtension(output->SelectedRow()); });
    w.OutputForm->SetJobSource([form = w.Form1](output::BatchJob& job) {
        const imagelist::ImageList& images = form->ImageListSide().Images();
        job.sources = images.Entries();
        job.roots.assign(images.Roots().begin(), images.Roots().end());
        job.chain = form->ChainSnapshot();
    });
}

WindowSet::~WindowSet() {
    // Children of the main window go first, then the watermark window (it edits settings the
    // main window keeps), the main window and the output window.
    m_owned->saveFilterForm.reset();
    m_owned->loadFilterForm.reset();
    m_owned->configForm.reset();
    m_owned->viewForm.reset();
    m_owned->markForm.reset();
    m_owned->form1.reset();
    m_owned->outputForm.reset();
    Windows() = ProgramWindows{};
}

}  // namespace app
