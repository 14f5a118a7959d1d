/*
 * Draws the About picture and drives the About and splash dialog with three timers. Showing the
 * dialog starts the fade-in. In splash mode the fade-in hands over to a hold timer and then to the
 * fade-out. Opened from the menu, the dialog fades out only after Close. The fade-out ends in
 * accept(). Dragging the picture moves the frameless window, but only outside splash mode.
 */
#include "app/ui/about_form.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "app/version.h"

namespace app {
namespace {

QTimer* MakeTimer(QObject* parent, const char* name, int interval) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(name);
    timer->setInterval(interval);
    return timer;
}

}  // namespace

QPixmap AboutPicture() {
    QPixmap picture(400, 300);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(28, 52, 96));
    sky.setColorAt(1, QColor(92, 146, 214));
    painter.fillRect(picture.rect(), sky);
    painter.setPen(Qt::white);
    QFont title("DejaVu Sans", 26, QFont::Bold);
    painter.setFont(title);
    painter.drawText(QRect(0, 95, 400, 50), Qt::AlignCenter, kProgramName);
    painter.setFont(QFont("DejaVu Sans", 11));
    painter.drawText(QRect(0, 145, 400, 30), Qt::AlignCenter, "Batch image converter");
    painter.drawText(QRect(12, 270, 280, 20), Qt::AlignLeft | Qt::AlignVCenter, kWebAddress);
    return picture;
}

bool SplashEnabled() {
    if (qEnvironmentVariable("PHOTERRA_NO_SPLASH") == "1") return false;
    return !QApplication::arguments().contains("--no-splash");
}

TAboutForm::TAboutForm(bool splash, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), m_splash(splash) {
    setObjectName("AboutForm");
    setFixedSize(400, 300);
    // Starts fully transparent; the fade-in timer raises the opacity once the dialog is shown.
    setWindowOpacity(0.0);

    m_image1 = new QLabel(this);
    m_image1->setObjectName("Image1");
    m_image1->setGeometry(0, 0, 400, 300);
    m_image1->setPixmap(AboutPicture());
    // The label covers the whole window, so mouse presses are caught on it through eventFilter.
    m_image1->installEventFilter(this);
    m_startMove = [this] {
        // windowHandle() is null until a native window exists, and then no drag starts.
        if (QWindow* window = windowHandle()) window->startSystemMove();
    };

    m_label1 = new QLabel(kProgramVersion, this);
    m_label1->setObjectName("Label1");
    m_label1->setGeometry(287, 4, 78, 16);
    m_label1->setAlignment(Qt::AlignCenter);
    m_label1->setStyleSheet("color: white;");

    m_button1 = new QPushButton("Close", this);
    m_button1->setObjectName("Button1");
    m_button1->setGeometry(296, 256, 75, 25);
    m_button1->setVisible(!splash);
    connect(m_button1, &QPushButton::clicked, this, &TAboutForm::Button1Click);

    m_timerStart = MakeTimer(this, "TimerStart", 50);
    m_timerHold = MakeTimer(this, "TimerHold", 100);
    m_timerEnd = MakeTimer(this, "TimerEnd", 50);
    connect(m_timerStart, &QTimer::timeout, this, &TAboutForm::TimerStartTimer);
    connect(m_timerHold, &QTimer::timeout, this, &TAboutForm::TimerHoldTimer);
    connect(m_timerEnd, &QTimer::timeout, this, &TAboutForm::TimerEndTimer);
}

void TAboutForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TAboutForm::FormShow() { m_timerStart->start(); }

void TAboutForm::TimerStartTimer() {
    // Steps of 64 every 50 ms: 64, 128 and 192 set partial opacity, and the fourth tick reaches
    // 256, which sets full opacity and stops the timer, about 200 ms in all.
    m_fadeIn += 64;
    if (m_fadeIn < 255) {
        setWindowOpacity(m_fadeIn / 255.0);
        return;
    }
    setWindowOpacity(1.0);
    m_timerStart->stop();
    if (m_splash) m_timerHold->start();
}

void TAboutForm::TimerHoldTimer() {
    // Ticks 1 to 19 do nothing; the 20th, at 100 ms apiece, ends the hold after about two seconds.
    if (++m_hold <= 19) return;
    m_timerHold->stop();
    m_timerEnd->start();
}

void TAboutForm::TimerEndTimer() {
    // 255 falls to 191, 127 and 63, then to -1, so the fourth tick sets opacity 0, stops the timer
    // and closes the dialog.
    m_fadeOut -= 64;
    if (m_fadeOut > 0) {
        setWindowOpacity(m_fadeOut / 255.0);
        return;
    }
    setWindowOpacity(0.0);
    m_timerEnd->stop();
    accept();
}

// Close only starts the fade-out; accept() follows when it finishes.
void TAboutForm::Button1Click() { m_timerEnd->start(); }

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_image1 && event->type() == QEvent::MouseButtonPress)
        Image1MouseDown(static_cast<QMouseEvent*>(event)->button());
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::Image1MouseDown(Qt::MouseButton button) {
    if (m_splash || button != Qt::LeftButton) return;
    if (m_startMove) m_startMove();
}

}  // namespace app
