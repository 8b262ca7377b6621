// The card of an assignment page: the list of loaded shortcuts (picking one
// assigns it to the page's key) and the new, delete and import buttons.
#pragma once

#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace ValdruneQt {

class AssignmentTab;
class ShortcutListComboBox;
class XmlFunctionQt;

class AssignmentTabCardWidget : public QWidget {
    Q_OBJECT
public:
    explicit AssignmentTabCardWidget(AssignmentTab* page);

    void UpdateComboboxItemText(XmlFunctionQt* shortcut);
    void SelectFunction(XmlFunctionQt* shortcut);
    void AddComboboxItem(XmlFunctionQt* shortcut);
    bool ImportFunctionFile(const QString& path);

    QComboBox* GetCombobox() const;
    ShortcutListComboBox* GetShortcutList() const { return m_Combobox; }
    QToolButton* GetPlusButton() const { return m_Plus; }
    QToolButton* GetDeleteButton() const { return m_Delete; }
    QToolButton* GetOpenButton() const { return m_Open; }

public slots:
    bool AddNewDialog();
    bool LoadDialog();
    bool DeleteDialog();
    void FunctionsComboboxCurrentIndexChanged(int index);

private:
    void SetupUi();

    AssignmentTab* m_page = nullptr;
    QHBoxLayout* m_CardWidgetLayout = nullptr;
    QVBoxLayout* m_inCardMainLayout = nullptr;
    QLabel* m_ComboboxLbl = nullptr;
    QHBoxLayout* m_inCardComboboxLayout = nullptr;
    ShortcutListComboBox* m_Combobox = nullptr;
    QToolButton* m_Plus = nullptr;
    QToolButton* m_Delete = nullptr;
    QToolButton* m_Open = nullptr;
};

} // namespace ValdruneQt
