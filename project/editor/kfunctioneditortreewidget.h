// The variant tree of one input editor tab: one input and one mode of the
// selected shortcut as rows of selection counts, modifier masks and tap
// counts, with each variant's group, category, action and custom script in
// the cells of its tap-count row. The tree only reads the shortcut; the
// cell editors and the messages they post change it. UI thread only.
#pragma once

#include <QColor>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "kfunctioneditordelegate.h"
#include "ktreemodel.h"

class QMenu;
class QStandardItem;
class QVBoxLayout;

namespace ValdruneQt {

class FunctionEditorTabWidget;
class TreeViewCustom;

class FunctionEditorTreeWidget : public QWidget {
    Q_OBJECT
public:
    enum Column { eColumnGroup = 3, eColumnCategory = 5, eColumnAction = 7, eColumnScript = 9, eColumnCount = 11 };
    // Item data roles.
    enum Role { eRoleRowItems = Qt::UserRole + 4, eRoleScriptId = Qt::UserRole + 6, eRolePlace = Qt::UserRole + 7 };

    // owner may be null (a tree on its own).
    FunctionEditorTreeWidget(const QString& inputType, const QString& modeName, const QString& modeWord,
                             FunctionEditorTabWidget* owner);
    ~FunctionEditorTreeWidget() override;

    // Rebuilds the rows from the selected shortcut and opens the rows of
    // that selection and mask. A fill that finds nothing to show (no
    // shortcut, input or mode) keeps the rows shown before.
    void FillTree(int selection, int modifiers);
    void Rekey(const QString& inputType, const QString& modeName, const QString& modeWord, int selection,
               int modifiers);
    void ExpandToIndex(const QModelIndex& index);

    void SetInputType(const QString& inputType) { m_InputType = inputType; }
    // Also called by name from the plus buttons when they rename the mode.
    Q_INVOKABLE void SetModeName(const QString& modeName) { m_ModeName = modeName; }
    void SetModeWord(const QString& modeWord) { m_ModeWord = modeWord; }
    const QString& GetInputType() const { return m_InputType; }
    const QString& GetModeName() const { return m_ModeName; }
    const QString& GetModeWord() const { return m_ModeWord; }

    TreeViewCustom* GetView() const { return m_View; }
    TreeModel* GetModel() const { return m_Model; }
    FunctionEditorDelegate* GetDelegate() const { return m_Delegate; }
    FunctionEditorTabWidget* GetOwner() const { return m_Owner; }
    QMenu* GetContextMenu() const { return m_ContextMenu; }

    // The row colours for a host base colour and text colour; each channel
    // is kept within 0..255. Order: mode background, selection background,
    // modifiers background, odd tap background, even tap background, mode
    // text, selection text, modifiers text.
    struct RowColors {
        QColor modeBack, selectionBack, modifiersBack, oddPressBack, evenPressBack;
        QColor modeText, selectionText, modifiersText, pressText;
    };
    static RowColors MakeRowColors(unsigned base, unsigned text);
    // The caption of a selection row (after the seven leading blanks) and
    // the prefix of a modifier mask.
    static QString ModifierPrefix(int mask);

signals:
    void SignalShowPopupMenu();

public slots:
    void CopyDropMenu();
    void CopyDropMenuActionClicked(QAction* action);
    void SlotShowPopupMenu();
    void onCustomContextMenu(const QPoint& position);
    void TableClicked(const QModelIndex& index);

private:
    QString SelectionCaption(int kind, bool inputGlobal, const QString& effectiveMode, int selection) const;
    void ApplyHeader();
    // The item of the index's row when that row has children (first: the
    // row's first column); null otherwise or for another model's index.
    QStandardItem* BranchItem(const QModelIndex& index, QModelIndex& first) const;

    QString m_InputType;
    QString m_ModeName;
    QString m_ModeWord;
    FunctionEditorTabWidget* m_Owner = nullptr;
    TreeViewCustom* m_View = nullptr;
    QPointer<TreeModel> m_Model;
    QPointer<FunctionEditorDelegate> m_Delegate;
    QVBoxLayout* m_Layout = nullptr;
    QMenu* m_ContextMenu = nullptr;
};

} // namespace ValdruneQt
