#pragma once
// Answers a modal dialog from inside its own event loop: the test arranges the answer before
// the call that opens the dialog, and the answer runs once the dialog is up. A dialog that the
// answer leaves open is cancelled, so that a failed check never leaves a test waiting.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

inline constexpr int kModalWaitMs = 5000;

// Runs `answer` on the next modal dialog of type T. The returned timer may be deleted to
// withdraw the answer; it deletes itself once it has answered or given up.
template <typename T>
QPointer<QTimer> AnswerNextDialog(std::function<void(T*)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, clock] {
        QPointer<T> dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog.isNull()) {
            if (clock->elapsed() > kModalWaitMs) {
                timer->deleteLater();
                timer->stop();
                QFAIL("the expected dialog did not open");
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        answer(dialog.data());
        if (!dialog.isNull() && dialog->isVisible()) {
            dialog->reject();
        }
    });
    timer->start();
    return timer;
}
