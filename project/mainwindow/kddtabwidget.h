// A side pane of the main window that manager pages can be dragged out of
// and dropped onto. Its id, fixed at construction, is its key in the main
// window's pane map.
#pragma once

#include <QString>
#include <QTabWidget>

namespace ValdruneQt {

class DDTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit DDTabWidget(QWidget* parent = nullptr);

    const QString& GetId() const { return m_Id; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString m_Id;
};

} // namespace ValdruneQt
