// The card at the top of the Shortcut Editor page: the selected shortcut's
// name and the list of shortcuts. Its buttons come with the editor.
#pragma once

#include <QFrame>

class QComboBox;
class QLineEdit;

namespace ValdruneQt {

class XmlFunctionQt;

class FunctionsTabCardWidget : public QFrame {
    Q_OBJECT
public:
    explicit FunctionsTabCardWidget(QWidget* parent = nullptr);

    void SetFunctionNameText(const QString& name);
    // The entry whose item data is the shortcut takes its current name.
    void UpdateComboboxItemText(XmlFunctionQt* function);
    QComboBox* GetFunctionsCombobox() const { return m_Functions; }
    QLineEdit* GetNameEdit() const { return m_Name; }

private:
    QLineEdit* m_Name = nullptr;
    QComboBox* m_Functions = nullptr;
};

} // namespace ValdruneQt
