#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace app {

// The About window, also the splash shown at every start: fades in, (as a splash) holds about
// two seconds and fades out by itself; from the menu it stays until "Close".
class TAboutForm final : public QDialog {
    Q_OBJECT
public:
    TAboutForm(bool splash, QWidget* parent);

    bool Splash() const { return m_splash; }
    // Hands the window to the system's move loop; replaceable so tests can see the drag start.
    void SetMoveStarter(std::function<void()> start) { m_startMove = std::move(start); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void TimerStartTimer();
    void TimerHoldTimer();
    void TimerEndTimer();
    void Button1Click();
    void Image1MouseDown(Qt::MouseButton button);

    const bool m_splash;
    std::function<void()> m_startMove;
    QLabel* m_image1;
    QLabel* m_label1;
    QPushButton* m_button1;
    QTimer* m_timerStart;
    QTimer* m_timerHold;
    QTimer* m_timerEnd;
    int m_fadeIn = 0;
    int m_hold = 0;
    int m_fadeOut = 255;
};

// The picture of the About window, 400 × 300.
QPixmap AboutPicture();

// Whether the start-up splash is shown: always, unless the program was started with
// --no-splash or PHOTERRA_NO_SPLASH=1 (tests and automation).
bool SplashEnabled();

}  // namespace app
