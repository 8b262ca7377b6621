// The plus button that the shortcut editor's variant tree puts into its
// mode, selection and modifiers rows: its drop-down menu adds the next level
// below the row (a selection count under a mode, a modifier combination
// under a selection, a tap count under a modifier combination) or turns a
// global input into a context-sensitive one. Changes go to the selected
// shortcut and are announced by posted messages. UI thread only.
#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace ValdruneQt {

class XmlFunctionQt;

class PlusButtonWidget : public QWidget {
public:
    // owner: the variant tree (a FunctionEditorTreeWidget) that made it; it
    // is told a renamed mode through its invokable SetModeName(QString).
    explicit PlusButtonWidget(QWidget* owner);
    ~PlusButtonWidget() override;

    // 0 a mode row, 1 a selection row, 2 a modifiers row.
    void SetLevel(int level) { m_Level = level; }
    // The row stays followed when rows above it come and go.
    void SetRowIndex(const QModelIndex& index) { m_RowIndex = index; }
    int GetLevel() const { return m_Level; }
    QModelIndex GetRowIndex() const { return m_RowIndex; }
    QMenu* GetMenu() const { return m_Menu; }
    QToolButton* GetButton() const { return m_Plus; }

    // The menu builder (the menu is about to show) and the trigger handler.
    void BuildMenu();
    void Triggered(QAction* action);

    // The row's place is a mode of the selected shortcut with selection n.
    bool HasSelection(int n) const;
    // Adds selection n (with modifiers "none" and tap 1) under the row's mode.
    bool AddSelection(int n);
    // Turns the row's global input context-sensitive with selection n in its
    // mode. Every condition is checked first: a refused call changes nothing.
    bool SetGlobalModeSelection(int n);

private:
    struct Place {
        QString input;
        QString mode;
        int selection = -1;
        int modifiers = -1;
    };
    bool ReadPlace(Place& place) const;
    // The selected shortcut when the row's place names an input and a mode;
    // null otherwise.
    XmlFunctionQt* SelectedFunctionAt(Place& place) const;
    QAction* AddEntry(int id, bool enabled);

    QPointer<QWidget> m_Owner;
    QVBoxLayout* m_Layout = nullptr;
    QToolButton* m_Plus = nullptr;
    QPersistentModelIndex m_RowIndex;
    int m_Level = 0;
    QMenu* m_Menu = nullptr;
};

} // namespace ValdruneQt
