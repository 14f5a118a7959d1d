#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

// Runs answer on the next modal dialog of type T as soon as its event loop runs, so a test
// can drive a dialog that a handler opens with exec(). answered tells whether one opened.
template <typename T>
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(T&)> answer) : m_answer(std::move(answer)) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                m_timer.stop();
                answered = true;
                m_answer(*dialog);
            }
        });
        m_timer.start();
    }

    bool answered = false;

private:
    std::function<void(T&)> m_answer;
    QTimer m_timer;  // stops with the scope when no dialog opened
};
