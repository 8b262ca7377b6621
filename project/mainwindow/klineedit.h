// A line edit that remembers the text it had when it took the keyboard
// focus, so its owner can tell whether the user changed it.
#pragma once

#include <QLineEdit>
#include <QString>

namespace ValdruneQt {

class LineEdit : public QLineEdit {
public:
    explicit LineEdit(QWidget* parent = nullptr);

    QString m_focus_in_text;

protected:
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace ValdruneQt
