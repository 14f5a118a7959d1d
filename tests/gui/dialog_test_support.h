#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <string>

#include "test_support.h"

// QVERIFY for two pictures: on failure, where they differ.
#define QVERIFY_SAME_IMAGE(actual, expected)                                                    \
    do {                                                                                        \
        const std::string difference_ = testing_support::ImageDifference((actual), (expected)); \
        QVERIFY2(difference_.empty(), difference_.c_str());                                     \
    } while (false)

// Runs act on the next modal dialog once it is shown (its exec() is running), so a test can
// drive a dialog that code under test opens and closes itself. act closes the dialog; one
// that act left open (a failed check returned early) is cancelled, so the test never hangs.
inline void WhenModal(std::function<void(QDialog&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        const QPointer<QDialog> guard(dialog);
        act(*dialog);
        if (guard && guard->isVisible()) guard->reject();
    });
    timer->start();
}

// Replaces a field's text as a user would: select all, type, one key event per character.
inline void TypeInto(QWidget* field, const QString& text) {
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}
