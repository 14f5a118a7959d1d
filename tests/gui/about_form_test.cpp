/*
 * Qt Test cases for the about window, the link-opening helpers and the way the desktop shell and
 * the prompter report failures. The about form is built in splash or normal mode and is inspected
 * through child object names. Link opening is driven through a LinkWays bundle of replaceable
 * callables, so the tests record which ways were tried without starting any program. A
 * ScriptedPrompter is installed through base::SetPrompter to capture message boxes, and it must be
 * set back to null before the test ends.
 */
#include "app/ui/about_form.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/link_opener.h"
#include "app/ui/help_menu.h"
#include "dialog_test_support.h"
#include "output/ui/desktop_shell.h"
#include "scripted_prompter.h"

class AboutFormTest : public QObject {
    Q_OBJECT
private slots:
    // Splash mode hides the close button and starts fully transparent. A queued slot records the
    // opacity after each start-timer tick, and the first three samples are 64, 128 and 192 out of
    // 255. A press on the picture must neither end the splash early nor drag it; the splash closes
    // itself as Accepted.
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
        // A zero-delay single shot fires only once exec has started its event loop, so the press
        // lands on the open splash.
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

    // After fading to full opacity, the normal window is still open 400 ms later, and only the
    // close button ends it as Accepted.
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

    // Each mode gets a move starter that counts its calls. A right press never starts a move, and
    // a left press starts one only outside splash mode.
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

    // The failing desktop way falls through to xdg-open and then to x-www-browser, which succeeds.
    // The link is passed as a single argument, unchanged, including its semicolon. Once the
    // desktop way succeeds, no program is tried. The third way is left empty.
    void linkOpenerTriesTheThreeWaysInOrder() {
        QStringList tried;
        app::LinkWays ways{[&](const QString& link) {
                               tried << "desktop " + link;
                               return false;
                           },
                           [&](const QString& program, const QStringList& arguments) {
                               tried << program + " " + arguments.join('|');
                               return program == "x-www-browser";
                           },
                           {}};
        QVERIFY(app::OpenLink("https://a.example.org/?q=1;rm", ways));
        QCOMPARE(tried, QStringList({"desktop https://a.example.org/?q=1;rm", "xdg-open https://a.example.org/?q=1;rm",
                                     "x-www-browser https://a.example.org/?q=1;rm"}));
        tried.clear();
        ways.openWithDesktop = [&](const QString&) { return true; };
        QVERIFY(app::OpenLink("x", ways));
        QVERIFY(tried.isEmpty());
        // The mail link carries a percent-encoded subject.
        QCOMPARE(app::SupportMailLink(), QString("mailto:support@photerra.example.org?subject=Kelvane%20Photerra"));
    }

    // A program that is not installed is never started; when nothing opens a link, a file or
    // a folder, a message box says so.
    void nothingToOpenWithIsSaid() {
        ScriptedPrompter prompter;
        base::SetPrompter(&prompter);
        QStringList started;
        // The lookup gives only x-www-browser a path, so the start callback receives that full
        // path and nothing else.
        const app::LinkWays ways{[](const QString&) { return false; },
                                 [&](const QString& program, const QStringList&) {
                                     started << program;
                                     return false;
                                 },
                                 [](const QString& program) {
                                     return program == "x-www-browser" ? QString("/usr/bin/x-www-browser") : QString();
                                 }};
        app::OpenLinkOrSay(nullptr, "https://a.example.org", ways);
        QCOMPARE(started, QStringList{"/usr/bin/x-www-browser"});

        // Each shell whose URL opener fails adds one warning per call, and the working shell adds
        // none, so three messages are expected, in this order.
        output::QtDesktopShell shell([](const QUrl&) { return false; });
        shell.OpenFile("/out/a.png");
        shell.OpenFolder("/out");
        output::QtDesktopShell working([](const QUrl&) { return true; });
        working.OpenFile("/out/a.png");
        // The prompter is reset before the checks, because a failing QCOMPARE returns at once and
        // would leave the prompter pointing at this local.
        base::SetPrompter(nullptr);

        QCOMPARE(prompter.messages.size(), 3);
        const QString said[] = {"https://a.example.org", "/out/a.png", "/out"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(prompter.messages[i].text, QStringLiteral("No program is set up to open %1.").arg(said[i]));
            QCOMPARE(prompter.messages[i].icon, QMessageBox::Warning);
        }
    }

    // A message box is at least as wide as its title.
    void messageBoxIsAsWideAsItsTitle() {
        const QString title = "A title far longer than the text below it, as an error's can be";
        int width = 0, titleWidth = 0;
        // The callback receives the open box, measures the title in the box's own font and accepts
        // the box so that Message can return.
        WhenModal([&](QDialog& box) {
            width = box.width();
            titleWidth = box.fontMetrics().horizontalAdvance(title);
            box.accept();
        });
        base::CurrentPrompter().Message(nullptr, title, "Short.", QMessageBox::Warning, QMessageBox::Ok);
        QVERIFY2(width > titleWidth, qPrintable(QStringLiteral("%1 %2").arg(width).arg(titleWidth)));
    }
};

// Generates a main that creates the application and runs every private slot as a test.
QTEST_MAIN(AboutFormTest)
#include "about_form_test.moc"
