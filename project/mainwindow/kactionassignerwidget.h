// The browser of the Action Assigner page: every host action and macro
// script of the host catalogue (contexts, their action tables, the macro
// categories and the Kestrabox categories) in one table, narrowed by group,
// by category and by a filter text. The list is read once, at construction.
// UI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QSortFilterProxyModel;
class QStandardItemModel;

namespace ValdruneQt {

class ActionAssignerList;
class LineEdit;

class ActionAssignerWidget : public QWidget {
    Q_OBJECT
public:
    explicit ActionAssignerWidget(QWidget* parent = nullptr);
    ~ActionAssignerWidget() override;

    void GroupComboboxCurrentIndexChanged(int index);
    void CategoryComboboxCurrentIndexChanged(int index);
    void FilterTextEdited(const QString& text);

    ActionAssignerList* GetTable() const { return m_Table; }
    QStandardItemModel* GetModel() const { return m_Model; }
    QComboBox* GetGroupCombobox() const { return m_GroupCombobox; }
    QComboBox* GetCategoryCombobox() const { return m_CategoryCombobox; }
    LineEdit* GetFilterField() const { return m_Filter; }
    QSortFilterProxyModel* GetTextFilter() const { return m_TextFilter; }

private:
    // The entry names of the contexts named group (every context for an
    // empty group), sorted case-sensitively with "All Categories" first.
    // With rows, the model gets one row per record as well.
    QStringList CollectCategories(const QString& group, bool rows);

    QLabel* m_GroupLabel = nullptr;
    QComboBox* m_GroupCombobox = nullptr;
    QLabel* m_CategoryLabel = nullptr;
    QComboBox* m_CategoryCombobox = nullptr;
    LineEdit* m_Filter = nullptr;
    ActionAssignerList* m_Table = nullptr;
    QStandardItemModel* m_Model = nullptr;
    QSortFilterProxyModel* m_GroupFilter = nullptr;
    QSortFilterProxyModel* m_CategoryFilter = nullptr;
    QSortFilterProxyModel* m_TextFilter = nullptr;
    QStringList m_Groups;
};

} // namespace ValdruneQt
