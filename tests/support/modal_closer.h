// Closes every modal dialog that opens while it lives, the way a user
// presses Escape: for tests that drive a command whose answer is a dialog
// they do not look into.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

class ModalCloser {
public:
    ModalCloser()
    {
        m_Timer.setInterval(5);
        QObject::connect(&m_Timer, &QTimer::timeout, [this]() {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++m_Closed;
                dialog->reject();
            }
        });
        m_Timer.start();
    }
    // How many dialogs were closed.
    int Closed() const { return m_Closed; }

private:
    QTimer m_Timer;
    int m_Closed = 0;
};
