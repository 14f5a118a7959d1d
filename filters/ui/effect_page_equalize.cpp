/*
 * Shows the source picture's histogram for one chosen channel beside four range fields for that
 * channel, and previews automatic equalization. The four range colours live in the context's
 * record: the fields show one component of each, and Edited writes the fields back into that
 * component (or all three for grey) before reporting the change. WriteBack copies the four colours
 * from the context's record rather than from the fields, so edits made on channels no longer shown
 * are kept. The preview ignores the ranges and calls AutoEqualize.
 */
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "filters/ui/effect_pages.h"
#include "imageops/colour.h"
#include "imageops/histogram.h"

namespace filters {
namespace {

using imageops::TRGB;

// Channel 0 picks red, 1 green and any other value blue, which is how grey (3) reads and writes
// the blue component.
std::uint8_t& Component(TRGB& colour, int channel) {
    return channel == 0 ? colour.r : channel == 1 ? colour.g : colour.b;
}
std::uint8_t Component(const TRGB& colour, int channel) {
    return channel == 0 ? colour.r : channel == 1 ? colour.g : colour.b;
}

// The bars of one channel (0 red, 1 green, 2 blue, 3 grey) of the source picture.
class HistogramView final : public QWidget {
public:
    // The counts of all four channels are taken once here, so switching channels only repaints.
    HistogramView(const imageops::TImageBuffer& image, QWidget* parent)
        : QWidget(parent), m_counts(imageops::ChannelHistograms(image)) {
        setMinimumSize(128, 60);
    }
    void SetChannel(int channel) {
        // Held to 0..3, the range of m_counts and kBars.
        m_channel = std::clamp(channel, 0, 3);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const imageops::ValueCounts& counts = m_counts[static_cast<std::size_t>(m_channel)];
        // The biggest count sets the scale BarHeight uses for every bar of the channel.
        const std::int64_t largest = *std::max_element(counts.begin(), counts.end());
        static const QColor kBars[4] = {Qt::red, Qt::darkGreen, Qt::blue, Qt::darkGray};
        painter.setPen(kBars[m_channel]);
        for (int i = 0; i < 256; ++i) {
            // Bar i sits at i * width / 256, so on a 128-pixel-wide view two values share each
            // column and the later one is drawn over.
            const int x = i * width() / 256;
            const int bar = imageops::BarHeight(counts[static_cast<std::size_t>(i)], largest, height());
            painter.drawLine(x, height() - 1, x, height() - 1 - bar);
        }
    }

private:
    std::array<imageops::ValueCounts, 4> m_counts;
    int m_channel = 0;
};

// The automatic equalization previewed, with the threshold and equalization ranges of one
// channel of the four colours at a time kept with the filter settings.
class EqualizePage final : public EffectPageWidget {
public:
    explicit EqualizePage(const EffectPageContext& context) : EffectPageWidget(context, "Equalization") {
        auto* histogram = new HistogramView(m_context.source, this);
        histogram->setObjectName("Histogram");
        m_channel = new QComboBox(this);
        m_channel->setObjectName("Channel");
        m_channel->addItems({"Red", "Green", "Blue", "Gray"});
        m_thresholdDown = Spin(this, "ThresholdDown", 0, 255);
        m_thresholdUp = Spin(this, "ThresholdUp", 0, 255);
        m_eqDown = Spin(this, "EqualizationDown", 0, 255);
        m_eqUp = Spin(this, "EqualizationUp", 0, 255);
        auto* equalize = new QPushButton("Equalize", this);
        equalize->setObjectName("EqualizeButton");
        equalize->setAutoDefault(false);
        auto* form = new QFormLayout;
        form->addRow("Channel:", m_channel);
        const auto range = [this](QSpinBox* low, QSpinBox* high) {
            auto* row = new QHBoxLayout;
            row->addWidget(low);
            row->addWidget(new QLabel("-", this));
            row->addWidget(high);
            return row;
        };
        form->addRow("Threshold", range(m_thresholdDown, m_thresholdUp));
        form->addRow("Equalization", range(m_eqDown, m_eqUp));
        form->addRow(equalize);
        auto* row = new QHBoxLayout(this);
        row->addWidget(histogram, 1);
        row->addLayout(form);
        // Changing channel repaints the histogram and reloads the four fields from that channel's
        // components; ShowValues keeps those loads from counting as edits.
        connect(m_channel, &QComboBox::currentIndexChanged, this, [this, histogram](int channel) {
            histogram->SetChannel(channel);
            ShowValues();
        });
        // Equalize only asks the dialog for a preview; it changes no value.
        connect(equalize, &QPushButton::clicked, this, &EffectPageWidget::PreviewRequested);
    }

    void WriteBack(imageops::TEffectParams& params) const override {
        params.equalizationThresholdDown = m_context.values.equalizationThresholdDown;
        params.equalizationThresholdUp = m_context.values.equalizationThresholdUp;
        params.equalizationEqDown = m_context.values.equalizationEqDown;
        params.equalizationEqUp = m_context.values.equalizationEqUp;
    }

    void ApplyTo(imageops::TImageBuffer& image, const imageops::TEffectParams&, double) const override {
        imageops::AutoEqualize(image);
    }

private:
    void ShowControls(const imageops::TEffectParams& values) override {
        // Grey shows the blue values; editing it sets all three channels.
        const int channel = std::min(m_channel->currentIndex(), 2);
        m_thresholdDown->setValue(Component(values.equalizationThresholdDown, channel));
        m_thresholdUp->setValue(Component(values.equalizationThresholdUp, channel));
        m_eqDown->setValue(Component(values.equalizationEqDown, channel));
        m_eqUp->setValue(Component(values.equalizationEqUp, channel));
    }

    // The four fields into the shown channel, or all three for grey.
    void Edited() override {
        // Without this return, loading a channel into the first field would write the other three
        // fields, still holding the previous channel's values, into the record.
        if (Showing()) return;
        const int selected = m_channel->currentIndex();
        imageops::TEffectParams& values = m_context.values;
        // With grey (3) selected all three channels take the fields; otherwise only the selected
        // one does. Example: fields 10, 200, 0, 255 with Green selected set only the g components
        // of the four colours.
        for (int channel = 0; channel < 3; ++channel) {
            if (selected != 3 && selected != channel) continue;
            // The spin boxes are limited to 0..255, so the cast to uint8_t keeps each value as it
            // is.
            Component(values.equalizationThresholdDown, channel) = static_cast<std::uint8_t>(m_thresholdDown->value());
            Component(values.equalizationThresholdUp, channel) = static_cast<std::uint8_t>(m_thresholdUp->value());
            Component(values.equalizationEqDown, channel) = static_cast<std::uint8_t>(m_eqDown->value());
            Component(values.equalizationEqUp, channel) = static_cast<std::uint8_t>(m_eqUp->value());
        }
        EffectPageWidget::Edited();
    }

    QComboBox* m_channel = nullptr;
    QSpinBox* m_thresholdDown = nullptr;
    QSpinBox* m_thresholdUp = nullptr;
    QSpinBox* m_eqDown = nullptr;
    QSpinBox* m_eqUp = nullptr;
};

}  // namespace

std::unique_ptr<EffectPageWidget> MakeEqualizePage(const EffectPageContext& context) {
    return std::make_unique<EqualizePage>(context);
}

}  // namespace filters
