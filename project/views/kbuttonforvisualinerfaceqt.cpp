/*
 * A push button that emits IconSignal after each paint, once its own drawing is done.
 */
#include "kbuttonforvisualinerfaceqt.h"

namespace ValdruneQt {

ButtonForVisualInerfaceQt::ButtonForVisualInerfaceQt(QWidget* parent) : QPushButton(parent) {}

void ButtonForVisualInerfaceQt::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    emit IconSignal();
}

} // namespace ValdruneQt
