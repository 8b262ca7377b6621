/*
 * Watches the whole application for modal dialogs and closes each one without a person. The event
 * filter spots a modal window as it is shown and queues a zero timer; when that fires, a message
 * box gets a button click and another dialog is rejected. The wanted button text is read at that
 * moment, so a change made before the timer fires still counts. All of it runs through the one
 * instance kept in a file-level pointer.
 */
#include "hostdialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <cstdio>

namespace host {

namespace {

// Set once by Install() and owned by the application object through its parent.
DialogAnswerer* installed = nullptr;

QString PlainText(QString text)
{
    return text.remove(QLatin1Char('&')).trimmed();
}

void Report(const QString& text)
{
    std::fprintf(stderr, "valdrune-host: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

DialogAnswerer::DialogAnswerer(QObject* parent) : QObject(parent) {}

DialogAnswerer* DialogAnswerer::Install()
{
    if (!installed) {
        installed = new DialogAnswerer(qApp);
        qApp->installEventFilter(installed);
    }
    return installed;
}

DialogAnswerer* DialogAnswerer::Instance()
{
    return installed;
}

bool DialogAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        // A non-modal window blocks nobody and is left open.
        if (dialog && dialog->isWindow() && dialog->windowModality() != Qt::NonModal)
            AnswerLater(dialog);
    }
    return QObject::eventFilter(watched, event);
}

void DialogAnswerer::AnswerLater(QWidget* widget)
{
    // The dialog may be closed or deleted before the timer fires; the guard then turns null and
    // nothing is answered.
    QPointer<QWidget> guard(widget);
    // Once the dialog's own loop runs, as a person's click would come.
    QTimer::singleShot(0, this, [this, guard] {
        if (!guard || !guard->isVisible())
            return;
        auto* box = qobject_cast<QMessageBox*>(guard.data());
        if (!box) {
            // Reported before reject(), which may end with the dialog gone.
            Report(QStringLiteral("cancelled the dialog \"%1\"").arg(guard->windowTitle()));
            static_cast<QDialog*>(guard.data())->reject();
            return;
        }
        QAbstractButton* button = nullptr;
        if (!m_Answer.isEmpty()) {
            for (QAbstractButton* candidate : box->buttons()) {
                if (PlainText(candidate->text()).compare(PlainText(m_Answer), Qt::CaseInsensitive) == 0)
                    button = candidate;
            }
        }
        if (!button)
            button = box->escapeButton();
        // As Esc would: the button that rejects, else the one that says no.
        for (QMessageBox::ButtonRole role : {QMessageBox::RejectRole, QMessageBox::NoRole}) {
            for (QAbstractButton* candidate : box->buttons()) {
                if (!button && box->buttonRole(candidate) == role)
                    button = candidate;
            }
        }
        if (!button)
            button = box->defaultButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        const QString text = PlainText(box->text());
        if (!button) {
            Report(QStringLiteral("closed the message \"%1\"").arg(text));
            box->reject();
            return;
        }
        Report(QStringLiteral("answered \"%1\" to \"%2\"").arg(PlainText(button->text()), text));
        button->click();
    });
}

} // namespace host
