// One input tab of the Shortcut Editor page: the editor of one input (host
// context) of the selected shortcut. Its header shows the mode on show as a
// picture and a caption, steps through the input's modes and adds modes
// from its add button; a right click on the picture or the caption offers
// copy, paste and removal of the whole mode. Below it sits the variant tree.
// Works on the store's selected shortcut and keeps none. UI thread only.
#pragma once

#include <QMap>
#include <QString>

#include "kfunctiontabwidgetbase.h"

class QAction;
class QMenu;
class QSpacerItem;
class QToolButton;

namespace ValdruneQt {

class FunctionEditorTreeWidget;

class FunctionEditorTabWidget : public FunctionTabWidgetBase {
public:
    explicit FunctionEditorTabWidget(const QString& inputType);
    ~FunctionEditorTabWidget() override;

    // The index of the mode name (kept when the name is unknown).
    int SetMode(const QString& mode);
    void RefreshTab(int selection, int modifiers);
    void GetPreviousMode(QString& mode) const;
    void on_prevButton_clicked();
    void on_nextButton_clicked();
    void FillModeMenu();
    void ModeMenuTriggered(QAction* action);
    void slotCustomMenuRequested(const QPoint& position);

    void SetInputType(const QString& inputType) { m_InputType = inputType; }
    bool HasCurrentMode() const { return m_CurrentMode != nullptr; }
    void SetModeIndex(int index) { m_ModeIndex = index; }
    const QMap<QString, int>& GetNameTable() const { return m_NameTable; }
    // The caption's string id of the mode index.
    int CurrentCaptionId() const { return m_CaptionTable.value(m_ModeIndex, 30); }

    // ---- what the variant tree's fill sets --------------------------------
    void SetPrevNextVisible(bool visible) { m_PrevNextVisible = visible; }
    void SetAddVisible(bool visible) { m_AddVisible = visible; }
    void SetAddEnabled(bool enabled) { m_AddEnabled = enabled; }

    FunctionEditorTreeWidget* GetTree() const { return m_Tree; }
    QToolButton* GetPrevButton() const { return m_prevButton; }
    QToolButton* GetNextButton() const { return m_nextButton; }
    QToolButton* GetAddButton() const { return m_addButton; }
    QMenu* GetModeMenu() const { return m_ModeMenu; }
    QMenu* GetBlockMenu() const { return m_BlockMenu; }

    // What a block menu request offers before it runs: the entries shown,
    // by whatsThis, and whether "Paste block" is enabled. Empty: no menu.
    QStringList PrepareBlockMenu(bool* pasteEnabled = nullptr);
    // Runs the block command of a shared-menu entry (copy, paste, remove).
    void RunBlockCommand(QAction* action);

    // Answers the block menu instead of showing it (tests): gets the menu
    // and returns the chosen entry, or null.
    using MenuHandler = QAction* (*)(QMenu* menu);
    static void SetMenuHandler(MenuHandler handler);

private:
    void ApplyButtonFlags();
    void BuildWidgets();

    FunctionEditorTreeWidget* m_Tree = nullptr;
    QToolButton* m_prevButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    QToolButton* m_addButton = nullptr;
    QSpacerItem* m_Spacer = nullptr;
    QMenu* m_ModeMenu = nullptr;
    bool m_PrevNextVisible = true;
    bool m_AddVisible = true;
    bool m_AddEnabled = true;
    QMenu* m_BlockMenu = nullptr;
};

} // namespace ValdruneQt
