/*
 * Ties a combo box to its cell, held as a persistent index.
 */
#include "kwheeleventseditorcombobox.h"

namespace ValdruneQt {

WheelEventsEditorComboBox::WheelEventsEditorComboBox(const QModelIndex& index, QWidget* parent)
    : QComboBox(parent), m_Index(index)
{
}

} // namespace ValdruneQt
