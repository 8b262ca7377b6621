// What the tables of the Profile and Shortcut Manager pages share: the name
// column's cells carry their document, and a left press on such a cell
// drags the payload the table makes for it; a left press anywhere else in
// the table is ignored.
#pragma once

#include <QTableWidget>
#include <QVector>
#include <functional>

class QAbstractItemView;
class QMimeData;

namespace ValdruneQt {

class ManagerList : public QTableWidget {
public:
    // The item data role under which a name cell carries its document.
    static constexpr int kDocumentRole = Qt::UserRole + 4;

    // The document of type T a cell carries; null when the cell carries none
    // or the list (the store's) no longer holds it.
    template <class T>
    static T* DocumentOfItem(const QTableWidgetItem* item, const QVector<T*>* list)
    {
        if (!item)
            return nullptr;
        auto* document = qobject_cast<T*>(item->data(kDocumentRole).value<QObject*>());
        return (document && list && list->contains(document)) ? document : nullptr;
    }

    // The still look of the manager pages' tables: no selection, no focus,
    // no hover or mouse tracking, on the view and on its viewport.
    static void MakeStill(QAbstractItemView* view);

    // Closes the editor of a name being typed without taking the text, as
    // emptying the table does; nothing when no cell is being edited.
    void DropEdit();

    // Called whenever other rows may have come into sight: the table was
    // scrolled, resized or shown.
    void SetSightChanged(std::function<void()> sightChanged) { m_SightChanged = std::move(sightChanged); }

protected:
    explicit ManagerList(QWidget* parent = nullptr);
    ~ManagerList() override;

    // The payload of a drag from the cell and the text of its picture; null
    // when the cell starts no drag. The caller owns the payload.
    virtual QMimeData* DragPayload(const QTableWidgetItem* item, QString& text) const = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SightChanged() const;

    std::function<void()> m_SightChanged;
};

} // namespace ValdruneQt
