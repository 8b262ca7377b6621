// The bar of script tool buttons in the script-buttons cell (column 8) of a
// tap row of the variant tree. It works on the custom script that the
// row's action names: edit it, load one from a file, copy its text, paste
// text into a new script, rename it or delete it, and start a new one. The
// tree's context menu reaches all seven commands through the bar's
// signals, so both run the same code. UI thread only.
#pragma once

#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QWidget>

class QHBoxLayout;
class QSpacerItem;
class QToolButton;

namespace ValdruneQt {

class ScriptButtonsWidget : public QWidget {
    Q_OBJECT
public:
    ScriptButtonsWidget();

    // The cell that carries the bar (set by the tree's fill).
    void SetModelIndex(const QModelIndex& index) { m_Index = index; }
    QModelIndex GetModelIndex() const { return m_Index; }

    QToolButton* GetEditButton() const { return m_Edit; }
    QToolButton* GetOpenButton() const { return m_Open; }
    QToolButton* GetCopyButton() const { return m_Copy; }
    QToolButton* GetPasteButton() const { return m_Paste; }
    QToolButton* GetDeleteButton() const { return m_Delete; }

signals:
    void SignalNewDialog();
    void SignalEditDialog();
    void SignalRenameDialog();
    void SignalOpenDialog();
    void SignalCopyDialog();
    void SignalPasteDialog();
    void SignalDeleteDialog();

public slots:
    bool NewDialog();
    bool EditDialog();
    bool RenameDialog();
    bool OpenDialog();
    bool CopyDialog();
    bool PasteDialog();
    bool DeleteDialog();

private:
    void BuildUi();
    QString ScriptId() const;
    void ShowEditor(const QString& text, bool isNew);

    QHBoxLayout* m_Layout = nullptr;
    QSpacerItem* m_Spacer = nullptr;
    QToolButton* m_Edit = nullptr;
    QToolButton* m_Open = nullptr;
    QToolButton* m_Copy = nullptr;
    QToolButton* m_Paste = nullptr;
    QToolButton* m_Delete = nullptr;
    // Invalid once the rows it belongs to are gone.
    QPersistentModelIndex m_Index;
};

} // namespace ValdruneQt
