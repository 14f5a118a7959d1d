#include "app/ui/about_form.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/link_opener.h"

class AboutFormTest : public QObject {
    Q_OBJECT
private slots:
    void splashFadesInHoldsAndClosesByItself() {
        app::TAboutForm splash(true, nullptr);
        QVERIFY(splash.findChild<QPushButton*>("Button1")->isHidden());
        QCOMPARE(splash.findChild<QLabel*>("Label1")->text(), QString("1.0.0.1"));
        QCOMPARE(splash.windowOpacity(), 0.0);
        QList<double> opacities;
        connect(
            splash.findChild<QTimer*>("TimerStart"), &QTimer::timeout, this,
            [&] { opacities << splash.windowOpacity(); }, Qt::QueuedConnection);
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(0, &splash, [&] { QTest::mousePress(splash.findChild<QLabel*>("Image1"), Qt::LeftButton); });
        QCOMPARE(splash.exec(), int(QDialog::Accepted));
        // Fade-in 4 × 50 ms, hold 20 × 100 ms, fade-out 4 × 50 ms.
        QVERIFY2(clock.elapsed() >= 2300, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(splash.windowOpacity(), 0.0);
        QVERIFY(opacities.size() >= 3);
        QCOMPARE(qRound(opacities[0] * 255), 64);
        QCOMPARE(qRound(opacities[1] * 255), 128);
        QCOMPARE(qRound(opacities[2] * 255), 192);
    }

    void normalModeStaysUntilClose() {
        app::TAboutForm about(false, nullptr);
        auto* close = about.findChild<QPushButton*>("Button1");
        QVERIFY(!close->isHidden());
        about.show();
        QTRY_COMPARE(about.windowOpacity(), 1.0);
        QTest::qWait(400);
        QVERIFY2(about.isVisible(), "no hold timer outside the splash");
        close->click();
        QTRY_VERIFY(!about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    void onlyTheAboutWindowDragsAndOnlyWithTheLeftButton() {
        for (bool splash : {false, true}) {
            app::TAboutForm form(splash, nullptr);
            int moves = 0;
            form.SetMoveStarter([&] { ++moves; });
            auto* picture = form.findChild<QLabel*>("Image1");
            QTest::mousePress(picture, Qt::RightButton);
            QTest::mousePress(picture, Qt::LeftButton);
            QCOMPARE(moves, splash ? 0 : 1);
        }
    }

    void linkOpenerTriesTheThreeWaysInOrder() {
        QStringList tried;
        app::LinkWays ways{[&](const QString& link) {
                               tried << "desktop " + link;
                               return false;
                           },
                           [&](const QString& program, const QStringList& arguments) {
                               tried << program + " " + arguments.join('|');
                               return program == "x-www-browser";
                           }};
        QVERIFY(app::OpenLink("https://a.example.org/?q=1;rm", ways));
        QCOMPARE(tried, QStringList({"desktop https://a.example.org/?q=1;rm", "xdg-open https://a.example.org/?q=1;rm",
                                     "x-www-browser https://a.example.org/?q=1;rm"}));
        tried.clear();
        ways.openWithDesktop = [&](const QString&) { return true; };
        QVERIFY(app::OpenLink("x", ways));
        QVERIFY(tried.isEmpty());
        QCOMPARE(app::SupportMailLink(), QString("mailto:support@photerra.example.org?subject=Kelvane%20Photerra"));
    }
};

QTEST_MAIN(AboutFormTest)
#include "about_form_test.moc"
