// The combobox that edits one action cell of the variant tree. It keeps the
// edited cell as a persistent index, so a refill of the tree leaves it
// pointing nowhere rather than at a freed row.
#pragma once

#include <QComboBox>
#include <QPersistentModelIndex>

namespace ValdruneQt {

class FunctionEditorDelegate;

class FunctionEditorComboBox : public QComboBox {
    Q_OBJECT
public:
    FunctionEditorComboBox(const QModelIndex& index, QWidget* parent, FunctionEditorDelegate* delegate);

    const QPersistentModelIndex& GetIndex() const { return m_Index; }
    FunctionEditorDelegate* GetDelegate() const { return m_Delegate; }

signals:
    void signalEndEditing();
    void signalNullToEditWnd();

protected:
    // A right-button release ends the editing (and opens the tree's menu);
    // releases never reach the standard handling.
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPersistentModelIndex m_Index;
    FunctionEditorDelegate* m_Delegate = nullptr;
};

} // namespace ValdruneQt
