// One level of one category of the shown wheel-event set as a tree: the
// object classes of the level, their actions, and one row per modifier with
// the property it changes, the key, the unit and the three limits. Made by a
// level tab and built again whenever the tab moves to another level.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QHBoxLayout;
class QStandardItem;
class QStandardItemModel;

namespace ValdruneQt {
struct ModelItemsInRow;
}
class QTreeView;

namespace ValdruneQt {

class WheelEventsEditorDelegate;
class WheelEventsEditorTabWidget;

class WheelEventsEditorTreeWidget : public QWidget {
public:
    // Item data of modifier rows: the row's items (ModelItemsInRow*, the
    // row's 14 items) and the row's action (BelongWheelEventsModelItems).
    static constexpr int ItemsRole = Qt::UserRole + 4;
    static constexpr int ActionRole = Qt::UserRole + 7;
    static constexpr int ColumnCount = 14;

    WheelEventsEditorTreeWidget(WheelEventsEditorTabWidget* tab, const QString& category, const QString& level);
    ~WheelEventsEditorTreeWidget() override;

    // Takes the category and level texts and builds the tree again.
    void Rebuild(const QString& category, const QString& level);

    QTreeView* GetView() const { return m_View; }
    QStandardItemModel* GetModel() const { return m_Model; }
    WheelEventsEditorDelegate* GetDelegate() const { return m_Delegate; }

private:
    void Build();
    void EnsureView();

    WheelEventsEditorTabWidget* m_Tab = nullptr;
    WheelEventsEditorDelegate* m_Delegate = nullptr;
    QStandardItemModel* m_Model = nullptr;
    QString m_Category;
    QString m_Level;
    QTreeView* m_View = nullptr;
    QHBoxLayout* m_Layout = nullptr;
    // The item lists of the modifier rows, as long as the model lives.
    std::vector<std::unique_ptr<ModelItemsInRow>> m_RowItems;
};

} // namespace ValdruneQt
