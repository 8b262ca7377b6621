// The item model of a variant tree: the rows of one fill, and the row
// records of their tap-count rows, which it owns and frees with itself.
#pragma once

#include <QPointer>
#include <QStandardItemModel>
#include <memory>
#include <vector>

#include <QTreeView>

namespace ValdruneQt {

struct ModelItemsInRow;

class TreeModel : public QStandardItemModel {
    Q_OBJECT
public:
    TreeModel();
    ~TreeModel() override;

    // A new record owned by the model.
    ModelItemsInRow* NewRowRecord();
    int RowRecordCount() const { return int(m_Records.size()); }

    // The payload that the rows accept: a host action from the action
    // assigner.
    QStringList mimeTypes() const override;

    void SetView(QTreeView* view) { m_View = view; }
    QTreeView* GetView() const { return m_View; }

private:
    std::vector<std::unique_ptr<ModelItemsInRow>> m_Records;
    QPointer<QTreeView> m_View;
};

} // namespace ValdruneQt
