/*
 * Records the text at focus entry, before the base class handles the event.
 */
#include "klineedit.h"

namespace ValdruneQt {

LineEdit::LineEdit(QWidget* parent) : QLineEdit(parent) {}

void LineEdit::focusInEvent(QFocusEvent* event)
{
    if (focusWidget() == this)
        m_focus_in_text = text();
    QLineEdit::focusInEvent(event);
}

} // namespace ValdruneQt
