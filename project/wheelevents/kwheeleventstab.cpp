/*
 * Joins the card, which chooses the set, with a row of tabs that show the categories of that set.
 * The selection itself lives in the Valdrune store: the card changes it, and this page reads it
 * back whenever it builds the tabs. ReInitTab brings name, list and tabs in line with the store,
 * selecting a set first if there is none.
 */
#include "kwheeleventstab.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "kfunctions.h"
#include "kvaldrune.h"
#include "kwheeleventseditortabwidget.h"
#include "kwheeleventstabcardwidget.h"
#include "kxmlwheeleventsqt.h"

namespace ValdruneQt {

WheelEventsTab::WheelEventsTab(QWidget* parent) : QWidget(parent)
{
    SetupUi();
}

void WheelEventsTab::SetupUi()
{
    setObjectName(QStringLiteral("ValdruneQt::WheelEventsTab"));
    m_categoryTabs = new QTabWidget(this);

    m_EditorCardWidget = new WheelEventsTabCardWidget(this);
    m_EditorCardWidget->setObjectName(QStringLiteral("m_EditorCardWidget"));
    m_EditorCardWidget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_EditorCardWidget->setMinimumSize(QSize(0, ScaleToScreen(122)));

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("WheelEventsTabMainLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_EditorCardWidget);
    // Comes after the card is made, because the card's constructor may select the last loaded set
    // and the tabs should show that one.
    RebuildCategoryTabs();
    layout->addWidget(m_categoryTabs);
}

QComboBox* WheelEventsTab::GetWheelEventsCombobox() const
{
    return m_EditorCardWidget->GetCombobox();
}

// removeTab takes a page out without deleting it, so each page is deleted by hand. Index 0 is
// taken again and again as the others move down.
void WheelEventsTab::ClearCategoryTabs()
{
    while (m_categoryTabs->count() > 0) {
        QWidget* tab = m_categoryTabs->widget(0);
        m_categoryTabs->removeTab(0);
        delete tab;
    }
}

void WheelEventsTab::RebuildCategoryTabs()
{
    ClearCategoryTabs();
    XmlWheelEventsQt* set = Valdrune::GetSelectedWheelEvents();
    if (!set)
        return;
    // The tabs are made from a copy of the names: a tab reads the table.
    const QStringList categories = set->GetEventTable()->keys();
    for (const QString& category : categories)
        m_categoryTabs->addTab(new WheelEventsEditorTabWidget(category), category);
}

void WheelEventsTab::ReInitTab()
{
    XmlWheelEventsQt* selected = Valdrune::GetSelectedWheelEvents();
    // Kept until the page is filled, so that the message box doesn't open over stale content.
    int exportError = 0;
    if (!selected) {
        const QVector<XmlWheelEventsQt*>* list = Valdrune::GetWheelEventsList();
        if (!list || list->isEmpty()) {
            if (XmlWheelEventsQt* created = Valdrune::AddNewWheelEvents())
                exportError = Valdrune::SetSelectedWheelEvents(created);
        } else {
            exportError = Valdrune::SetSelectedWheelEvents(list->last());
        }
        // Read again, since the branches above may have selected a set. It is still null when no
        // new set could be made, and the name then stays empty.
        selected = Valdrune::GetSelectedWheelEvents();
    }
    m_EditorCardWidget->GetLineEdit()->setText(selected ? selected->GetName() : QString());

    QComboBox* combobox = m_EditorCardWidget->GetCombobox();
    {
        // Clearing and filling change the current index. Unblocked, the card's slot would select,
        // export and rebuild the tabs for entries passed on the way.
        const QSignalBlocker blocker(combobox);
        const int position = Valdrune::IndexOfSelectedWheelEvents();
        combobox->clear();
        const QVector<XmlWheelEventsQt*>* list = Valdrune::GetWheelEventsList();
        if (list) {
            for (XmlWheelEventsQt* set : *list)
                combobox->addItem(set->GetName(), QVariant::fromValue<QObject*>(set));
        }
        if (list && !list->isEmpty())
            combobox->setCurrentIndex(position);
    }
    RebuildCategoryTabs();
    // Shown once the page shows the set it selected.
    m_EditorCardWidget->ReportExportFailure(exportError);
}

} // namespace ValdruneQt
