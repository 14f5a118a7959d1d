#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <functional>
#include <random>

#include "imageops/image_buffer.h"

// A 24-bit picture of random pixels, the same for the same seed.
inline imageops::TImageBuffer NoiseImage(int width, int height, unsigned seed = 7) {
    imageops::TImageBuffer image(width, height, imageops::TPixelFormat::pf24RGB);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.ScanLine(y);
        for (int x = 0; x < 3 * width; ++x) row[x] = static_cast<std::uint8_t>(random());
    }
    return image;
}

// Same size, format and bytes.
inline bool SameImage(const imageops::TImageBuffer& a, const imageops::TImageBuffer& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
    const std::size_t bytes = static_cast<std::size_t>(a.Width()) * static_cast<std::size_t>(a.BitCount()) / 8;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), bytes) != 0) return false;
    return true;
}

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
