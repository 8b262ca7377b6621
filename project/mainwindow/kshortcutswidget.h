// The list of the Shortcut Manager page: one row per loaded shortcut with
// its edit button, its status (assigned to a key of the selected profile or
// not), its name (renamed in place), its clone, save, export and delete
// buttons and its kind. A press outside the table drags the page's own
// payload. UI thread only.
#pragma once

#include <QIcon>
#include <QMap>
#include <QString>
#include <QWidget>

class QTableWidget;
class QLabel;

namespace ValdruneQt {

class ShortCutsFunctionsList;
class XmlFunctionQt;

class ShortCutsWidget : public QWidget {
    Q_OBJECT
public:
    explicit ShortCutsWidget(QWidget* parent = nullptr);
    ~ShortCutsWidget() override;

    // Clears and refills the table from the core store's shortcut list
    // (sorted in place by name, then "time").
    void ReInitList();
    // Refreshes the status, the name and the kind of the rows showing it.
    void UpdateRow(XmlFunctionQt* shortcut);
    QTableWidget* GetTable() const;

    // Handlers of the table's signals and of the row buttons; each row
    // button handler gets the button that was clicked.
    void CellChanged(int row, int column);
    void CellDoubleClicked(int row, int column);
    void EditButton(QObject* button);
    void CloneButton(QObject* button);
    void SaveButton(QObject* button);
    void ExportButton(QObject* button);
    void DeleteButton(QObject* button);

    // The status picture for a shortcut as the list shows it.
    QPixmap StatusPixmap(const XmlFunctionQt* shortcut, int extent);
    const QString& GetRememberedName() const { return m_RememberedName; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void FillRows();
    void ApplyTableSettings();
    void ConnectCellChanged(bool on);
    QWidget* MakeTypeWidget(const XmlFunctionQt* shortcut);
    QWidget* MakeManageWidget();
    void EnsureIcons();
    // The row whose cell widget is the widget; -1 when none.
    int RowOfCellWidget(const QObject* widget) const;
    XmlFunctionQt* FunctionOfRow(int row) const;

    ShortCutsFunctionsList* m_Table = nullptr;
    QIcon m_StatusIcon;
    QMap<int, QIcon> m_TypeIcons;
    QString m_RememberedName;
    bool m_CellChangedConnected = false;
};

} // namespace ValdruneQt
