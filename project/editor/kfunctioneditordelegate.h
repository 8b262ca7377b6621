// The delegate of a variant tree: draws the group, category, action and
// script cells of tap-count rows as comboboxes, opens an editor with its
// list on the first click, fills the lists from the host catalogue and the
// custom scripts, and writes a choice into the selected shortcut at once.
// One per fill of a tree; its parent is the tree's view.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>

#include "kfunctioneditorcombobox.h"

namespace ValdruneQt {



class FunctionEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FunctionEditorDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The choice lists (also what the tests check). An empty list means no
    // editor for that cell.
    static QStringList GroupEntries(const QString& groupCell);
    static QStringList CategoryEntries(const QString& groupCell, const QString& categoryCell);
    static QStringList ActionEntries(const QString& groupCell, const QString& categoryCell,
                                     const QString& actionCell);
    // Whether the index is an action cell of a tap-count row.
    static bool IsActionCell(const QModelIndex& index);

    FunctionEditorComboBox* GetOpenEditor() const { return cbEditWnd; }
    bool MustOpenBox() const { return m_must_open_box; }

public slots:
    void ItemComboboxCurrentIndexChanged(int index);
    void slotEndEditing();
    void slotNullToEditWnd();

private:
    mutable bool m_must_open_box = false;
    mutable QPointer<FunctionEditorComboBox> cbEditWnd;
    QObject* m_View = nullptr;
};

} // namespace ValdruneQt
