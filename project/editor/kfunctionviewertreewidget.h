// The read-only grid of a shortcut viewer tab: for one input and one mode of
// the tab's shortcut, every modifier mask and tap count of one or two
// selection counts with the action that the shortcut runs for it. It never
// changes a document. Each fill also decides which of the tab's buttons
// show and may set the tab's caption and picture. UI thread only.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QStandardItemModel>
class QTreeView;
class QVBoxLayout;

namespace ValdruneQt {

class FunctionViewerTabWidget;

class FunctionViewerTreeWidget : public QWidget {
    Q_OBJECT
public:
    enum { eColumnCount = 9, eBlockRows = 11 };

    // Made without parent; fills itself. tab may be null (an empty grid).
    FunctionViewerTreeWidget(const QString& inputType, const QString& modeName, const QString& levelWords,
                             FunctionViewerTabWidget* tab);
    ~FunctionViewerTreeWidget() override;

    void Fill();
    // Stores the three values, then fills.
    void SetInputMode(const QString& inputType, const QString& modeName, const QString& levelWords);

    // The window of selection counts. The row count follows the first
    // selection (22 rows for 0 to 2, 11 for 3) whatever is written here.
    int GetFirstSelection() const { return m_FirstSelection; }
    void SetFirstSelection(int first) { m_FirstSelection = first < 0 ? 0 : (first > 3 ? 3 : first); }
    int GetRowCount() const { return m_RowCount; }
    void SetRowCount(int rows) { m_RowCount = rows; }
    static int RowCountFor(int firstSelection) { return firstSelection >= 3 ? 11 : 22; }

    const QString& GetInputType() const { return m_InputType; }
    const QString& GetModeName() const { return m_ModeName; }
    const QString& GetLevelWords() const { return m_LevelWords; }
    QTreeView* GetView() const { return m_View; }
    QStandardItemModel* GetModel() const { return m_Model; }
    // The text of a grid cell (blanks for an empty one); empty outside it.
    QString CellText(int row, int column) const;
    // The value a marked cell shows (its line edit's text); empty otherwise.
    QString CellValue(int row, int column) const;

    // The colours of one fill for a host base and text colour, each channel
    // kept within 0..255.
    struct Colors {
        QColor light, dark, tapHeader, selectionHeader, base, text;
    };
    static Colors MakeColors(unsigned base, unsigned text);

private:
    QString SelectionLabel(int kind, bool global, const QString& mode, int selection) const;

    FunctionViewerTabWidget* m_Tab = nullptr;
    QString m_InputType;
    QString m_ModeName;
    QString m_LevelWords;
    bool m_Unwrap = false;
    QVBoxLayout* m_Layout = nullptr;
    QTreeView* m_View = nullptr;
    QPointer<QStandardItemModel> m_Model;
    int m_FirstSelection = 0;
    int m_RowCount = 22;
};

} // namespace ValdruneQt
