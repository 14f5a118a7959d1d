#include "preview/ui/preview_panel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QToolButton>

#include "preview/ui/image_view_widget.h"

namespace preview {
namespace {

constexpr QSize kViewSize(186, 134);
constexpr QSize kProgressSize(188, 5);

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
    view->setFixedSize(kViewSize);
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
    m_imageView1 = PreviewView(this, "ImageView1");
    m_imageView2 = PreviewView(this, "ImageView2");

    auto* progressBar1 = new QProgressBar(this);
    progressBar1->setObjectName("ProgressBar1");
    progressBar1->setFixedSize(kProgressSize);
    progressBar1->setRange(0, 100);
    progressBar1->setValue(100);
    progressBar1->setTextVisible(false);
    // Both views report the progress of their operations here, 0..100.
    const auto progress = [bar = progressBar1](int percent) { bar->setValue(std::clamp(percent, 0, 100)); };
    m_imageView1->View().Proc().OnProgress = progress;
    m_imageView2->View().Proc().OnProgress = progress;

    m_speedButton14 = new QToolButton(this);
    m_speedButton14->setObjectName("SpeedButton14");
    m_speedButton14->setText("Process Files");
    m_speedButton14->setIcon(ProcessIcon());
    m_speedButton14->setIconSize(QSize(32, 32));
    m_speedButton14->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_speedButton14->setFixedWidth(kProgressSize.width());
    QFont bold = m_speedButton14->font();
    bold.setBold(true);
    m_speedButton14->setFont(bold);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(ViewCaption(this, "Label1", "Before"));
    column->addWidget(m_imageView1, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(ViewCaption(this, "Label4", "After"));
    column->addWidget(m_imageView2, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(progressBar1, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    column->addWidget(m_speedButton14, 0, Qt::AlignHCenter);
    column->addStretch();
}

}  // namespace preview
