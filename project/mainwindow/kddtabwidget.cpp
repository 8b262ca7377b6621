/*
 * Receives manager pages dragged from another pane. Enter and move events only check the kind of
 * payload; the id is decoded and the page looked up at the drop. No widget travels in the payload:
 * the main window's page map turns the text into the page, and its pane map turns the id into the
 * source pane.
 */
#include "kddtabwidget.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include "kddtabbar.h"
#include "kddtabmimedata.h"
#include "kfunctions.h"
#include "kmainwindowqt.h"

namespace ValdruneQt {

DDTabWidget::DDTabWidget(QWidget* parent) : QTabWidget(parent), m_Id(GetUniqueId())
{
    auto* bar = new DDTabBar(this);
    bar->setAcceptDrops(true);
    // QTabWidget requires its tab bar to be replaced before the first page is added, so this
    // belongs in the constructor.
    setTabBar(bar);
}

void DDTabWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(DDTabMimeData::Format()))
        event->accept();
    else
        event->ignore();
}

void DDTabWidget::dragMoveEvent(QDragMoveEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (mime->hasFormat(DDTabMimeData::Format())) {
        event->setDropAction(Qt::CopyAction);
        if (mime->hasText()) {
            event->acceptProposedAction();
            return;
        }
    }
    event->ignore();
}

void DDTabWidget::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (!mime->hasFormat(DDTabMimeData::Format()) || !mainWindow)
        return;
    QString sourceId;
    // A page dropped back on its own pane stays where it is.
    if (!DDTabMimeData::Decode(mime->data(DDTabMimeData::Format()), sourceId) || sourceId == m_Id)
        return;
    const QString text = mime->text();
    QWidget* page = mainWindow->GetPageMap().value(text, nullptr);
    // Text that names no known page, or a page this pane already holds, changes nothing.
    if (!page || indexOf(page) >= 0)
        return;
    // removeTab() takes the page out without deleting it, so the same widget can be added below.
    // When the source pane is unknown the page is still added.
    if (DDTabWidget* source = mainWindow->GetTabWidgetMap().value(sourceId, nullptr)) {
        const int index = source->indexOf(page);
        if (index >= 0)
            source->removeTab(index);
    }
    // Adding a tab to an empty pane makes it current on its own; keep the
    // pane's current page otherwise.
    const int keep = currentIndex();
    addTab(page, text);
    if (keep >= 0)
        setCurrentIndex(keep);
    event->acceptProposedAction();
}

} // namespace ValdruneQt
