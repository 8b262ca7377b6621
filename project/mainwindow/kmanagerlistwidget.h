// What the lists of the Profile and Shortcut Manager pages share: a table of
// one row per document with its edit button, its status, its name (renamed
// in place), its clone, save, export and delete buttons and its type; the
// name seen at a double click, for the rename that follows; the row
// buttons' icons. A refill keeps the rows the table has and brings them up
// to date. A row gets its cell widgets when it first comes into sight (a
// list of hundreds shows a screenful), and keeps them. UI thread only.
#pragma once

#include <QIcon>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>

class QLabel;
class QPixmap;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

namespace ValdruneQt {

class ManagerList;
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
    // How a list's row buttons look: the image size their icons are made
    // for and shown at (the image's own when empty), the active image ("a"
    // before ".png") while hovered, fixed size policies.
    struct RowButtonLook {
        QSize iconSize;
        bool hoverImage = false;
        bool fixedSize = false;
    };
    // Makes transparent auto-raise row buttons of one look. Every row shows
    // the same few images: each file is read once and its icon shared by
    // the rows.
    class RowButtonMaker {
    public:
        QToolButton* Make(const QString& objectName, const QString& file, QWidget* parent) const;
        // Whether the button shows the file's icon as this maker gives it.
        bool Made(const QToolButton* button, const QString& file) const;

    private:
        friend class ManagerListWidget;
        explicit RowButtonMaker(const RowButtonLook& look) : m_Look(look) {}
        QIcon Icon(const QString& file) const;

        RowButtonLook m_Look;
    };

    explicit ManagerListWidget(QWidget* parent = nullptr);

    // The folder of the row and status images, and the image of the active
    // mode of a file ("a" before ".png").
    static const QString& IconFolder();
    static QString ActiveImage(const QString& file);
    static RowButtonMaker RowButtons(const RowButtonLook& look) { return RowButtonMaker(look); }

    // Lays the table out to fill the widget, names it and gives it the
    // five columns and their headers; the widget keeps it.
    void SetTable(ManagerList* table, const QString& objectName);
    // Connects the table's double click and its cell changes.
    void ConnectCellSignals();
    void ConnectCellChanged(bool on);
    bool IsCellChangedConnected() const { return m_CellChangedConnected; }
    // Before a refill of the rows the table has: the view as emptying the
    // table leaves it (an edit in progress dropped unsaved, no current cell,
    // the top row shown), the five columns and headers, every column sized
    // to its contents.
    void PrepareRefill();
    // Fixed rows of 20 scaled, so many of them: the first rows stay, rows
    // beyond go.
    void SetRowCount(int rows);
    // The name cells of the first rows show the names and carry the
    // documents that shown gives for each row; an item that does so already
    // is kept.
    void SetNameItems(int rows, const std::function<std::pair<QString, QObject*>(int row)>& shown);
    // The row's status label in its second column (a new one centred, of
    // fixed size when fixedSize), showing the pixmap.
    void SetStatusLabel(int row, const QPixmap& pixmap, bool fixedSize);
    // The edit button of the row, in its first column; one the row has is
    // kept when it looks as the maker makes it.
    void SetEditButton(int row, const RowButtonMaker& make);
    // The clone, save, export and delete buttons in a row of their own, in
    // the row's fourth column; kept like the edit button.
    void SetManageWidget(int row, const RowButtonMaker& make);
    // The label shows the pixmap (set only when it shows another).
    static void ShowPixmap(QLabel* label, const QPixmap& pixmap);
    // The table's look once filled: columns sized to their contents (the
    // table not painted meanwhile), the name and type columns stretched, a
    // still table renamed by a double click.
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
    // The name cell shows the name, changed without a cell change.
    void SetNameQuietly(QTableWidgetItem* item, const QString& name);
    // The extent of the picture a label shows; 18 scaled when none.
    static int PixmapExtent(const QLabel* label);

    // Brings the row's cell widgets up to date with the document its name
    // cell carries, making those it lacks.
    virtual void SetRowWidgets(int row) = 0;
    // Whether the row has its cell widgets yet.
    bool IsRowMade(int row) const;
    // After the name cells of a fill: the rows made already and the rows in
    // sight get their widgets up to date; the others get theirs when they
    // come into sight. A table not shown has its columns sized over all its
    // rows: the first row of each type text it shows (typeText gives a
    // row's) is made too, so that the type column is as wide as the widest
    // type widget of all rows, as when every row is made.
    void FillRowWidgets(const std::function<QString(int row)>& typeText);
    // Fills the table with so many rows, unheard by the cell-change handler:
    // their name cells (shown gives a row's name and document), the widgets
    // of the rows made or in sight (FillRowWidgets), the table's settings.
    void FillTableRows(int rows, const std::function<std::pair<QString, QObject*>(int row)>& shown,
                       const std::function<QString(int row)>& typeText);

    // Rows coming into sight wait while the table is refilled: their name
    // cells may still show what the fill replaces.
    class SightPause {
    public:
        explicit SightPause(ManagerListWidget* list) : m_List(list), m_Was(list->m_SightPaused)
        {
            list->m_SightPaused = true;
        }
        ~SightPause() { m_List->m_SightPaused = m_Was; }
        SightPause(const SightPause&) = delete;
        SightPause& operator=(const SightPause&) = delete;

    private:
        ManagerListWidget* m_List;
        bool m_Was;
    };

    ManagerList* m_Table = nullptr;

private:
    QWidget* MakeManageWidget(const RowButtonMaker& make);
    // The first and last rows the table shows, or would show at the height
    // of its screen before it has been shown; first > last when none.
    std::pair<int, int> RowsInSight() const;
    void MakeRowsInSight();

    bool m_SightPaused = false;

    QString m_RememberedName;
    bool m_CellChangedConnected = false;
};

} // namespace ValdruneQt
