/*
 * Ties a spin box to its cell, held as a persistent index.
 */
#include "kwheeleventseditorspinbox.h"

namespace ValdruneQt {

WheelEventsEditorSpinBox::WheelEventsEditorSpinBox(const QModelIndex& index, QWidget* parent)
    : QDoubleSpinBox(parent), m_Index(index)
{
}

} // namespace ValdruneQt
