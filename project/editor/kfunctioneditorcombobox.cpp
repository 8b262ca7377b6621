/*
 * Ties a cell editor to its delegate at construction, then turns the release of the right mouse
 * button into a signal that lets the delegate store the text and close the editor.
 */
#include "kfunctioneditorcombobox.h"

#include <QMouseEvent>

#include "kfunctioneditordelegate.h"

namespace ValdruneQt {

FunctionEditorComboBox::FunctionEditorComboBox(const QModelIndex& index, QWidget* parent,
                                               FunctionEditorDelegate* delegate)
    : QComboBox(parent), m_Index(index), m_Delegate(delegate)
{
    setObjectName(QStringLiteral("FunctionEditorComboBox"));
    // Without a delegate nothing is connected and both signals go unheard.
    if (m_Delegate) {
        connect(this, &FunctionEditorComboBox::signalEndEditing, m_Delegate, &FunctionEditorDelegate::slotEndEditing);
        connect(this, &FunctionEditorComboBox::signalNullToEditWnd, m_Delegate,
                &FunctionEditorDelegate::slotNullToEditWnd);
    }
}

void FunctionEditorComboBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        emit signalEndEditing();
    event->accept();
}

} // namespace ValdruneQt
