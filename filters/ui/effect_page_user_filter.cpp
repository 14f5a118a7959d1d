/*
 * Edits a 3 × 3 convolution kernel and its divisor, each entry from -100 to 100, in a grid beside
 * a list of preset kernels. Choosing a preset or loading a .flt file replaces the kernel in the
 * context's record, then ShowValues refreshes the fields and Edited reports the change. Save
 * writes the kernel held in the context's record to a file. ApplyTo runs the record's kernel
 * through ApplyFilter without using the scale.
 */
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "base/ui/prompt.h"
#include "filters/ui/effect_pages.h"
#include "imageops/convolution.h"
#include "imageops/kernel_file.h"

namespace filters {
namespace {

const base::FileDialogRequest kLoadKernel{"Load filter", "Filter (*.flt)", "flt"};
const base::FileDialogRequest kSaveKernel{"Save filter", "Filter (*.flt)", "flt"};

// A 3 × 3 kernel with its divisor, typed in, loaded from a .flt file or taken from a preset.
class UserFilterPage final : public EffectPageWidget {
public:
    explicit UserFilterPage(const EffectPageContext& context) : EffectPageWidget(context, "User filter") {
        auto* grid = new QGridLayout;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // Names run Kernel00 to Kernel22, row then column, held in a QByteArray for the
                // call to Spin.
                const QByteArray name = QStringLiteral("Kernel%1%2").arg(r).arg(c).toLatin1();
                m_kernel[r][c] = Spin(this, name.constData(), -100, 100);
                grid->addWidget(m_kernel[r][c], r, c);
            }
        m_divisor = Spin(this, "Divisor", -100, 100);
        auto* divisorRow = new QHBoxLayout;
        divisorRow->addWidget(new QLabel("Divisor:", this));
        divisorRow->addWidget(m_divisor);
        auto* load = new QPushButton("&Load", this);
        load->setObjectName("LoadKernelButton");
        auto* save = new QPushButton("&Save", this);
        save->setObjectName("SaveKernelButton");
        for (QPushButton* b : {load, save}) b->setAutoDefault(false);
        auto* files = new QHBoxLayout;
        files->addWidget(load);
        files->addWidget(save);
        auto* left = new QVBoxLayout;
        left->addLayout(grid);
        left->addLayout(divisorRow);
        left->addLayout(files);

        auto* presets = new QGroupBox(" Presets", this);
        auto* list = new QListWidget(presets);
        list->setObjectName("PresetKernels");
        for (const imageops::TPresetKernel& preset : imageops::kPresetKernels)
            list->addItem(QString::fromUtf8(preset.name.data(), static_cast<qsizetype>(preset.name.size())));
        // The list scrolls within the height of the kernel fields beside it, rather than
        // pushing the page up into the previews.
        list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
        auto* presetLayout = new QVBoxLayout(presets);
        presetLayout->addWidget(list);
        auto* row = new QHBoxLayout(this);
        row->addLayout(left);
        row->addWidget(presets, 1);

        // A row outside the preset table changes nothing.
        connect(list, &QListWidget::currentRowChanged, this, [this](int index) {
            if (index < 0 || index >= static_cast<int>(imageops::kPresetKernels.size())) return;
            // The whole preset kernel, divisor included, replaces the record's; ShowValues runs
            // first so the fields already show the preset when Changed is emitted.
            m_context.values.userFilter = imageops::kPresetKernels[static_cast<std::size_t>(index)].kernel;
            ShowValues();
            Edited();
        });
        connect(load, &QPushButton::clicked, this, &UserFilterPage::Load);
        connect(save, &QPushButton::clicked, this, &UserFilterPage::Save);
    }

    void WriteBack(imageops::TEffectParams& params) const override {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                params.userFilter.values[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                    m_kernel[r][c]->value();
        params.userFilter.divisor = m_divisor->value();
    }

    void ApplyTo(imageops::TImageBuffer& image, const imageops::TEffectParams& values, double) const override {
        imageops::ApplyFilter(image, values.userFilter);
    }

private:
    void ShowControls(const imageops::TEffectParams& values) override {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m_kernel[r][c]->setValue(
                    values.userFilter.values[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
        m_divisor->setValue(values.userFilter.divisor);
    }

    void Load() {
        // An empty path ends the load with no change.
        const QString path = base::CurrentPrompter().OpenFile(window(), kLoadKernel);
        if (path.isEmpty()) return;
        try {
            // A file with another header leaves the kernel as it is.
            if (!imageops::LoadKernelFile(path.toStdString(), m_context.values.userFilter)) return;
        } catch (const std::exception& error) {
            // A thrown error is shown to the user and ends the load without refreshing the fields
            // or reporting an edit.
            base::ShowException(window(), QString::fromStdString(error.what()));
            return;
        }
        // Reached only when the file was read: the fields take the loaded kernel and the change is
        // reported.
        ShowValues();
        Edited();
    }

    void Save() {
        const QString path = base::CurrentPrompter().SaveFile(window(), kSaveKernel);
        if (path.isEmpty()) return;
        try {
            // Errors while writing are shown and otherwise ignored; saving changes neither the
            // record nor the fields.
            imageops::SaveKernelFile(path.toStdString(), m_context.values.userFilter);
        } catch (const std::exception& error) {
            base::ShowException(window(), QString::fromStdString(error.what()));
        }
    }

    // Indexed [row][column], matching userFilter.values in WriteBack and ShowControls.
    QSpinBox* m_kernel[3][3] = {};
    QSpinBox* m_divisor = nullptr;
};

}  // namespace

std::unique_ptr<EffectPageWidget> MakeUserFilterPage(const EffectPageContext& context) {
    return std::make_unique<UserFilterPage>(context);
}

}  // namespace filters
