#include "preview/ui/preview_panel.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "preview/ui/image_view_widget.h"

namespace preview {
namespace {

// Each view's size at the smallest room, which is the room the window gives at its first
// size; more room enlarges both views in this proportion.
constexpr QSize kViewSize(186, 134);
constexpr int kProgressHeight = 5;
constexpr int kProgressOverhang = 2;  // the bar is this much wider than the views
constexpr int kSpacing = 3;           // between neighbours
constexpr int kViewGap = 4;           // more below each view
constexpr int kButtonGap = 6;         // more above "Process Files"

QLabel* ViewCaption(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    QPalette grey = label->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    label->setPalette(grey);
    return label;
}

ImageViewWidget* PreviewView(QWidget* parent, const QString& name) {
    auto* view = new ImageViewWidget(parent);
    view->setObjectName(name);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->SetAutoFit(true);
    // Nothing here answers keys: Tab passes on to the next control.
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}
// Pages leaving a stack towards the right: the batch that "Process Files" starts.
QIcon ProcessIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(52, 72, 96), 1.2));
    for (int i = 2; i >= 0; --i) {
        painter.setBrush(i == 0 ? QColor(250, 250, 247) : QColor(214, 222, 230));
        painter.drawRoundedRect(QRectF(3 + 3 * i, 5 + 3 * i, 14, 18), 1.5, 1.5);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(46, 139, 87));
    QPainterPath arrow;
    arrow.moveTo(18, 13);
    arrow.lineTo(24, 13);
    arrow.lineTo(24, 8);
    arrow.lineTo(31, 16);
    arrow.lineTo(24, 24);
    arrow.lineTo(24, 19);
    arrow.lineTo(18, 19);
    arrow.closeSubpath();
    painter.drawPath(arrow);
    return QIcon(pixmap);
}

}  // namespace

PreviewPanel::PreviewPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("PreviewPanel");
    m_label1 = ViewCaption(this, "Label1", "Before");
    m_imageView1 = PreviewView(this, "ImageView1");
    m_label4 = ViewCaption(this, "Label4", "After");
    m_imageView2 = PreviewView(this, "ImageView2");

    m_progressBar1 = new QProgressBar(this);
    m_progressBar1->setObjectName("ProgressBar1");
    m_progressBar1->setRange(0, 100);
    m_progressBar1->setValue(100);
    m_progressBar1->setTextVisible(false);
    // Both views report the progress of their operations here, 0..100.
    const auto progress = [bar = m_progressBar1](int percent) { bar->setValue(std::clamp(percent, 0, 100)); };
    m_imageView1->View().Proc().OnProgress = progress;
    m_imageView2->View().Proc().OnProgress = progress;

    m_speedButton14 = new QToolButton(this);
    m_speedButton14->setObjectName("SpeedButton14");
    m_speedButton14->setText("Process Files");
    m_speedButton14->setIcon(ProcessIcon());
    m_speedButton14->setIconSize(QSize(32, 32));
    m_speedButton14->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QFont bold = m_speedButton14->font();
    bold.setBold(true);
    m_speedButton14->setFont(bold);
    PlaceControls();
}

int PreviewPanel::HeightBesideViews() const {
    const int caption = m_label1->sizeHint().height();
    return 2 * (caption + kSpacing) + 2 * (2 * kSpacing + kViewGap) + kProgressHeight + 2 * kSpacing + kButtonGap +
           m_speedButton14->sizeHint().height();
}

QSize PreviewPanel::minimumSizeHint() const {
    return {kViewSize.width() + kProgressOverhang, HeightBesideViews() + 2 * kViewSize.height()};
}

QSize PreviewPanel::sizeHint() const { return minimumSizeHint(); }

void PreviewPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceControls();
}

void PreviewPanel::PlaceControls() {
    // The largest views of the fixed proportion that fit the width and, both of them, the
    // height left by the other controls; never smaller than the first size.
    const double scale =
        std::max(1.0, std::min(static_cast<double>(width() - kProgressOverhang) / kViewSize.width(),
                               static_cast<double>(height() - HeightBesideViews()) / (2 * kViewSize.height())));
    const QSize view(static_cast<int>(std::floor(kViewSize.width() * scale)),
                     static_cast<int>(std::floor(kViewSize.height() * scale)));
    const int barWidth = view.width() + kProgressOverhang;
    const int caption = m_label1->sizeHint().height();
    const auto centred = [this](int y, QSize size) { return QRect(QPoint((width() - size.width()) / 2, y), size); };

    int y = 0;
    for (const auto& [label, image] : {std::pair{m_label1, m_imageView1}, std::pair{m_label4, m_imageView2}}) {
        label->setGeometry(0, y, width(), caption);
        y += caption + kSpacing;
        image->setGeometry(centred(y, view));
        y += view.height() + 2 * kSpacing + kViewGap;
    }
    m_progressBar1->setGeometry(centred(y, QSize(barWidth, kProgressHeight)));
    y += kProgressHeight + 2 * kSpacing + kButtonGap;
    m_speedButton14->setGeometry(centred(y, QSize(barWidth, m_speedButton14->sizeHint().height())));
}

}  // namespace preview
