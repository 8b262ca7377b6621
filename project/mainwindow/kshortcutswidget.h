// The list of the Shortcut Manager page: one row per loaded shortcut with
// its edit button, its status (assigned to a key of the selected profile or
// not), its name (renamed in place), its clone, save, export and delete
// buttons and its kind. A press outside the table drags the page's own
// payload. UI thread only.
#pragma once

#include <QIcon>
#include <QMap>

#include "kmanagerlistwidget.h"

namespace ValdruneQt {

class XmlFunctionQt;

class ShortCutsWidget : public ManagerListWidget {
    Q_OBJECT
public:
    explicit ShortCutsWidget(QWidget* parent = nullptr);
    ~ShortCutsWidget() override;

    // Clears and refills the table from the core store's shortcut list
    // (sorted in place by name, then "time"); the rows the table has are
    // kept and show the shortcuts from there on.
    void ReInitList();
    // Refreshes the status, the name and the kind of the rows showing it.
    void UpdateRow(XmlFunctionQt* shortcut);

    void CellChanged(int row, int column) override;
    void EditButton(QObject* button) override;
    void CloneButton(QObject* button) override;
    void SaveButton(QObject* button) override;
    void ExportButton(QObject* button) override;
    void DeleteButton(QObject* button) override;

    // The status picture for a shortcut as the list shows it.
    QPixmap StatusPixmap(const XmlFunctionQt* shortcut, int extent);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void FillRows();
    void SetRowWidgets(int row) override;
    // The row's type widget shows the shortcut's kind; one the row has is
    // kept.
    void SetTypeWidget(int row, const XmlFunctionQt* shortcut);
    QWidget* MakeTypeWidget(const XmlFunctionQt* shortcut);
    static QString KindText(int kind);
    void EnsureIcons();
    XmlFunctionQt* FunctionOfRow(int row) const;

    QIcon m_StatusIcon;
    QMap<int, QIcon> m_TypeIcons;
};

} // namespace ValdruneQt
