/*
 * A modal viewer that shows the host's current entry, before or after processing, in one
 * ImageViewWidget with wheel zoom and drag scrolling. The navigation buttons ask the host to
 * select and load another entry, and the view then shows it again. The radio buttons pick which of
 * the host's images is shown and set whether the host's after view follows. m_afterStale records
 * stepping done while "Before" was shown, so that switching to "After" first asks the host to
 * refresh. Every way of closing passes through done, which empties the view, turns the host's
 * tracking back on and reloads the current entry.
 */
#include "preview/ui/view_form.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "imageops/image_buffer.h"
#include "preview/ui/image_view_widget.h"

namespace preview {
namespace {

// The checkable flag is set only for the two zoom-mode buttons. The minimum width keeps
// one-character captions such as "+" from shrinking the button.
QToolButton* MakeButton(QWidget* parent, const char* name, const QString& caption, bool checkable = false) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setCheckable(checkable);
    button->setMinimumWidth(32);
    return button;
}

}  // namespace

TViewForm::TViewForm(QWidget* parent) : QDialog(parent) {
    setObjectName("ViewForm");
    setWindowTitle("View");
    resize(640, 480);
    setSizeGripEnabled(true);

    auto* top = new QHBoxLayout;
    m_speedButton6 = MakeButton(this, "SpeedButton6", "1:1", true);
    m_speedButton7 = MakeButton(this, "SpeedButton7", "Fix", true);
    // The group is exclusive by default, so checking "1:1" unchecks "Fix". The + and - buttons
    // check "1:1" because a set zoom stops fitting.
    auto* zoomModes = new QButtonGroup(this);
    zoomModes->addButton(m_speedButton6);
    zoomModes->addButton(m_speedButton7);
    m_speedButton7->setChecked(true);
    QToolButton* plus = MakeButton(this, "SpeedButton8", "+");
    QToolButton* minus = MakeButton(this, "SpeedButton9", "-");
    m_radioButton1 = new QRadioButton("Before", this);
    m_radioButton1->setObjectName("RadioButton1");
    m_radioButton1->setChecked(true);
    m_radioButton2 = new QRadioButton("After", this);
    m_radioButton2->setObjectName("RadioButton2");
    for (QWidget* w : std::initializer_list<QWidget*>{m_speedButton6, m_speedButton7, plus, minus}) top->addWidget(w);
    top->addSpacing(16);
    top->addWidget(m_radioButton1);
    top->addWidget(m_radioButton2);
    top->addStretch();

    m_imageView1 = new ImageViewWidget(this);
    m_imageView1->setObjectName("ImageView1");
    m_imageView1->SetAutoFit(true);
    // Turns on wheel zoom around the pointer and scrolling by dragging with the left button.
    m_imageView1->SetMouseInteraction(true);

    auto* bottom = new QHBoxLayout;
    m_label1 = new QLabel(this);
    m_label1->setObjectName("Label1");
    m_label2 = new QLabel(this);
    m_label2->setObjectName("Label2");
    m_label3 = new QLabel(this);
    m_label3->setObjectName("Label3");
    for (QLabel* label : {m_label1, m_label2, m_label3}) {
        label->setMinimumWidth(90);
        bottom->addWidget(label);
    }
    bottom->addStretch();
    QToolButton* first = MakeButton(this, "SpeedButton4", "<<");
    QToolButton* previous = MakeButton(this, "SpeedButton1", "<");
    QToolButton* next = MakeButton(this, "SpeedButton2", ">");
    QToolButton* last = MakeButton(this, "SpeedButton5", ">>");
    QToolButton* close = MakeButton(this, "SpeedButton3", "Close");
    for (QWidget* w : std::initializer_list<QWidget*>{first, previous, next, last, close}) bottom->addWidget(w);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // Stretch factor 1 gives the view all the spare height.
    layout->addWidget(m_imageView1, 1);
    layout->addLayout(bottom);

    connect(m_speedButton6, &QToolButton::clicked, this, &TViewForm::SpeedButton6Click);
    connect(m_speedButton7, &QToolButton::clicked, this, &TViewForm::SpeedButton7Click);
    connect(plus, &QToolButton::clicked, this, &TViewForm::SpeedButton8Click);
    connect(minus, &QToolButton::clicked, this, &TViewForm::SpeedButton9Click);
    connect(first, &QToolButton::clicked, this, &TViewForm::SpeedButton4Click);
    connect(previous, &QToolButton::clicked, this, &TViewForm::SpeedButton1Click);
    connect(next, &QToolButton::clicked, this, &TViewForm::SpeedButton2Click);
    connect(last, &QToolButton::clicked, this, &TViewForm::SpeedButton5Click);
    // reject ends in done, so FormClose runs for this button as well.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_radioButton1, &QRadioButton::clicked, this, &TViewForm::RadioButton1Click);
    connect(m_radioButton2, &QRadioButton::clicked, this, &TViewForm::RadioButton2Click);
    connect(m_imageView1, &ImageViewWidget::MousePressed, this, &TViewForm::ImageView1MouseDown);
    connect(m_imageView1, &ImageViewWidget::DoubleClicked, this, &TViewForm::ImageView1DblClick);
}

// Divides by 1024 × 1024 and keeps two decimals in the system locale. For example, 3,670,016 bytes
// gives "3.50 MB", or "3,50 MB" where the locale uses a comma.
QString TViewForm::FileSizeText(qint64 bytes) {
    return QLocale::system().toString(static_cast<double>(bytes) / 1024.0 / 1024.0, 'f', 2) + " MB";
}

bool TViewForm::AfterSelected() const { return m_radioButton2->isChecked(); }

void TViewForm::Open() {
    // With no host or no current entry, the dialog is not opened at all.
    if (!m_host || !m_host->CurrentEntry()) return;
    ShowHostImage();
    exec();
}

void TViewForm::ShowHostImage() {
    m_imageView1->SetImage(AfterSelected() ? m_host->AfterImage() : m_host->BeforeImage());
    // In "Fix" mode fitting is applied again to each new image.
    if (m_speedButton7->isChecked()) m_imageView1->SetAutoFit(true);
}

// Runs once exec has shown the dialog, so the host's tracking matches the radio buttons from the
// start.
void TViewForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TViewForm::FormShow() {
    m_afterStale = false;
    if (m_host) m_host->SetAfterViewTracking(AfterSelected());
    UpdateInfo();
}

// accept, reject, Escape, the right button and "Close" all end here, so FormClose runs once per
// close.
void TViewForm::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TViewForm::FormClose() {
    // An empty buffer releases the view's copy of the image while the dialog is hidden.
    m_imageView1->SetImage(imageops::TImageBuffer());
    if (!m_host) return;
    // The main window's previews follow the entry the viewer ended on.
    m_host->SetAfterViewTracking(true);
    m_host->ReloadCurrent();
}

void TViewForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// While "Before" is shown the host's after view is not tracking, so its after image no longer
// matches the new entry and is marked stale.
void TViewForm::StepTo(int index) {
    m_host->SelectAndLoad(index);
    if (!AfterSelected()) m_afterStale = true;
    ShowHostImage();
    UpdateInfo();
}

// At the first entry nothing happens.
void TViewForm::SpeedButton1Click() {
    const std::optional<int> current = m_host ? m_host->CurrentEntry() : std::nullopt;
    if (current && *current > 0) StepTo(*current - 1);
}

// With 5 entries and current 4, 4 < 4 fails and nothing happens.
void TViewForm::SpeedButton2Click() {
    const std::optional<int> current = m_host ? m_host->CurrentEntry() : std::nullopt;
    if (current && *current < m_host->EntryCount() - 1) StepTo(*current + 1);
}

// Skips the reload when the first entry is already current.
void TViewForm::SpeedButton4Click() {
    const std::optional<int> current = m_host ? m_host->CurrentEntry() : std::nullopt;
    if (current && *current > 0) StepTo(0);
}

void TViewForm::SpeedButton5Click() {
    const std::optional<int> current = m_host ? m_host->CurrentEntry() : std::nullopt;
    if (current && *current < m_host->EntryCount() - 1) StepTo(m_host->EntryCount() - 1);
}

void TViewForm::SpeedButton6Click() {
    m_imageView1->SetAutoFit(false);
    m_imageView1->SetZoom(100);
}

void TViewForm::SpeedButton7Click() { m_imageView1->SetAutoFit(true); }

// Adds 10 percentage points: a fit at 37.5 % becomes 47.5 %. SetZoom also turns fitting off, which
// "1:1" now shows.
void TViewForm::SpeedButton8Click() {
    m_speedButton6->setChecked(true);
    m_imageView1->SetZoom(m_imageView1->Zoom() + 10);
}

void TViewForm::SpeedButton9Click() {
    m_speedButton6->setChecked(true);
    // At 10 % this asks for 0, which SetZoom ignores, so the zoom stays at 10 %.
    m_imageView1->SetZoom(m_imageView1->Zoom() - 10);
}

void TViewForm::RadioButton1Click() {
    if (!m_host) return;
    m_host->SetAfterViewTracking(false);
    ShowHostImage();
    UpdateInfo();
}

void TViewForm::RadioButton2Click() {
    if (!m_host) return;
    m_host->SetAfterViewTracking(true);
    // Refreshes only after stepping done under "Before", then clears the mark.
    if (m_afterStale) m_host->RefreshAfterView();
    m_afterStale = false;
    ShowHostImage();
    UpdateInfo();
}

void TViewForm::ImageView1MouseDown(Qt::MouseButton button) {
    if (button == Qt::RightButton) reject();
}

// XOR flips only the maximized flag and keeps the other window-state bits.
void TViewForm::ImageView1DblClick() { setWindowState(windowState() ^ Qt::WindowMaximized); }

void TViewForm::UpdateInfo() {
    if (!m_host) return;
    const std::optional<int> current = m_host->CurrentEntry();
    // Shows the entry's position counting from 1, for example "3/10" for index 2.
    m_label1->setText(current ? QString("%1/%2").arg(*current + 1).arg(m_host->EntryCount()) : QString());
    m_label2->setText(current ? FileSizeText(QFileInfo(QString::fromStdString(m_host->EntryPath(*current))).size())
                              : QString());
    // Image() is layer 0 of the view, so these are the shown image's dimensions and not the
    // file's.
    const imageops::TImageBuffer& shown = m_imageView1->Image();
    m_label3->setText(QString("%1 x %2").arg(shown.Width()).arg(shown.Height()));
}

}  // namespace preview
