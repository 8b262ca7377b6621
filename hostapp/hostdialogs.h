// Modal dialogs in a run without a person (--quit, --screenshot): a message
// box is answered (by default with its escape button, "No" or "Cancel",
// as a person pressing Esc; the script's "answer" line picks another
// button), any other modal dialog is cancelled, and each is reported on
// the standard error, so an unattended run never waits for a click.
#pragma once

#include <QObject>
#include <QString>

namespace host {

class DialogAnswerer : public QObject {
    Q_OBJECT
public:
    explicit DialogAnswerer(QObject* parent = nullptr);

    // Installs it on the application (once).
    static DialogAnswerer* Install();
    // The installed one, or null.
    static DialogAnswerer* Instance();

    // The text of the button to press in message boxes from now on ("yes",
    // "no", "ok", "save"...; '&' marks and case aside). Empty: the escape
    // button.
    void SetAnswer(const QString& button) { m_Answer = button; }
    const QString& Answer() const { return m_Answer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AnswerLater(QWidget* dialog);

    QString m_Answer;
};

} // namespace host
