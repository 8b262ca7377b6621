#include "ktreemodel.h"

#include "kmodelitemsinrow.h"

namespace ValdruneQt {

TreeModel::TreeModel() : QStandardItemModel(nullptr) {}

TreeModel::~TreeModel()
{
    // The items go first; the records they point to after them.
    clear();
}

QStringList TreeModel::mimeTypes() const
{
    return {QStringLiteral("application/assignet-action")};
}

ModelItemsInRow* TreeModel::NewRowRecord()
{
    m_Records.push_back(std::make_unique<ModelItemsInRow>());
    return m_Records.back().get();
}

} // namespace ValdruneQt
