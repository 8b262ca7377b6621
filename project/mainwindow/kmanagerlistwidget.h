// What the lists of the Profile and Shortcut Manager pages share: a table of
// one row per document with its edit button, its status, its name (renamed
// in place), its clone, save, export and delete buttons and its type; the
// name seen at a double click, for the rename that follows. UI thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QTableWidget;
class QToolButton;

namespace ValdruneQt {

class XmlDocumentQt;

class ManagerListWidget : public QWidget {
    Q_OBJECT
public:
    ~ManagerListWidget() override;

    QTableWidget* GetTable() const;
    const QString& GetRememberedName() const { return m_RememberedName; }

    // Handlers of the table's signals and of the row buttons; each row
    // button handler gets the button that was clicked.
    void CellDoubleClicked(int row, int column);
    virtual void CellChanged(int row, int column) = 0;
    virtual void EditButton(QObject* button) = 0;
    virtual void CloneButton(QObject* button) = 0;
    virtual void SaveButton(QObject* button) = 0;
    virtual void ExportButton(QObject* button) = 0;
    virtual void DeleteButton(QObject* button) = 0;

protected:
    // Makes a row button of the object name with the image file.
    using RowButtonMaker =
        std::function<QToolButton*(const QString& objectName, const QString& file, QWidget* parent)>;

    explicit ManagerListWidget(QWidget* parent = nullptr);

    // Lays the table out to fill the widget, names it and gives it the
    // five columns and their headers; the widget keeps it.
    void SetTable(QTableWidget* table, const QString& objectName);
    // Connects the table's double click and its cell changes.
    void ConnectCellSignals();
    void ConnectCellChanged(bool on);
    bool IsCellChangedConnected() const { return m_CellChangedConnected; }
    // Empties the table, keeping its five columns and headers, the columns
    // sized to their contents.
    void ClearTable();
    // Fixed rows of 20 scaled, so many of them.
    void SetRowCount(int rows);
    // The edit button of the row, in its first column.
    void SetEditButton(int row, const RowButtonMaker& make);
    // The clone, save, export and delete buttons in a row of their own.
    QWidget* MakeManageWidget(const RowButtonMaker& make);
    // The table's look once filled: columns sized to their contents, the
    // name and type columns stretched, a still table renamed by a double
    // click.
    void ApplyTableSettings();
    // The row whose cell widget is the widget; -1 when none.
    int RowOfCellWidget(const QObject* widget) const;
    // The row of a button in a cell widget (the manage buttons); -1 when none.
    int RowOfManageButton(const QObject* button) const;
    // The rename typed into the row's name cell. False when there is none to
    // carry out: without a document the cell is emptied, and an empty name
    // (any name when keepName) gets the stored one back, both without a cell
    // change of their own; an unchanged name does nothing. Otherwise text is
    // the new name and oldName the one it replaces: the one seen at the
    // double click, else the stored one, so a refused clash never leaves an
    // empty name.
    bool TakeRename(int row, const QObject* document, const QString& stored, bool keepName, QString& text,
                    QString& oldName) const;
    // Asks for the file to export to (the dialog with the caption) and
    // writes the text there through the temporary document; nothing on a
    // cancel. The text is read once the file is chosen.
    void ExportDocument(XmlDocumentQt& temporary, const QString& caption, const std::function<QString()>& text);
    // The extent of the picture a label shows; 18 scaled when none.
    static int PixmapExtent(const QLabel* label);

    QTableWidget* m_Table = nullptr;

private:
    QString m_RememberedName;
    bool m_CellChangedConnected = false;
};

} // namespace ValdruneQt
