// The Shortcut Editor page of the main window: the card of the selected
// shortcut above one input tab per input (host context). The "+" corner
// button adds a missing context, closing a tab deletes its input, and a
// right click on a tab copies, pastes or clears the whole input. Works on
// the store's selected shortcut. UI thread only.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QTabWidget;
class QToolButton;

namespace ValdruneQt {

class FunctionEditorTabWidget;
class FunctionsTabCardWidget;
class XmlFunctionQt;

class FunctionsTab : public QWidget {
    Q_OBJECT
public:
    FunctionsTab();
    ~FunctionsTab() override;

    // Selects the last loaded shortcut when none is selected, shows the
    // selected one in the card, refills the card's shortcut list and
    // rebuilds the input tabs.
    void ReInitTab();
    void RebuildInputTabs();
    // Shows the tab of that input type (found by its input type) and gives
    // it that mode when it knows the mode.
    void SetCurrentInputMode(const QString& inputType, const QString& mode);
    void RefreshCurrentTab(int selection, int modifiers);

    FunctionsTabCardWidget* GetCard() const { return m_Card; }
    QTabWidget* GetTabWidget() const { return m_TabWidget; }
    QToolButton* GetAddButton() const { return m_AddButton; }
    QMenu* GetAddMenu() const { return m_AddMenu; }
    const QList<QAction*>& GetInputActions() const { return m_InputActions; }
    FunctionEditorTabWidget* GetOverrideTab() const { return m_OverrideTab; }
    FunctionEditorTabWidget* GetLastMadeTab() const { return m_LastTab; }
    FunctionEditorTabWidget* TabAt(int index) const;

    // The process-wide input clipboard menu (made on first use) and its
    // actions by whatsThis. A copied input is held in the variant tree's
    // clipboard document, never in the shortcut it came from.
    static QMenu* InputClipboard();
    static QAction* InputClipboardAction(const QString& word);
    // Answers the tab-bar menu instead of showing it (tests).
    using MenuHandler = QAction* (*)(QMenu* menu);
    static void SetMenuHandler(MenuHandler handler);

signals:
    void AddNewFunctionSignal();
    void SetModeSignal(const QString& mode);
    void MakeModesListSignal(XmlFunctionQt* function);

public slots:
    void modeActionsGroupClicked(QAction* action);
    void tabCloseRequested(int index);
    void slotCustomMenuRequested(const QPoint& position);

private:
    void BuildLayout();
    FunctionEditorTabWidget* MakeTab(const QString& inputType, const QString& caption);

    FunctionEditorTabWidget* m_LastTab = nullptr;
    FunctionsTabCardWidget* m_Card = nullptr;
    QTabWidget* m_TabWidget = nullptr;
    FunctionEditorTabWidget* m_OverrideTab = nullptr;
    QToolButton* m_AddButton = nullptr;
    QMenu* m_AddMenu = nullptr;
    QList<QAction*> m_InputActions;
    QMap<QAction*, int> m_ActionIndex;
    QMenu* m_TabBarMenu = nullptr;
    bool m_InReInit = false;
};

} // namespace ValdruneQt
