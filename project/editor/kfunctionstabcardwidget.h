// The card at the top of the Shortcut Editor page: the selected shortcut's
// name (renamed as it is typed, name clashes asked about when the edit
// ends), the list of shortcuts, and the commands save, export, new, delete,
// import and open folder, with the "always open the visual interface" box.
// Works on the store's selected shortcut. UI thread only.
#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace ValdruneQt {

class FunctionsTab;
class LineEdit;
class ShortcutListComboBox;
class XmlFunctionQt;

class FunctionsTabCardWidget : public QWidget {
    Q_OBJECT
public:
    explicit FunctionsTabCardWidget(FunctionsTab* owner);
    ~FunctionsTabCardWidget() override;

    void SetFunctionNameText(const QString& name);
    // The entries whose item data is the shortcut take its current name.
    void UpdateComboboxItemText(XmlFunctionQt* function);
    // Imports a shortcut file or an exported package; true when a shortcut
    // was added or overridden and saved. A failed save is shown to the user
    // and gives false; the shortcut then stays loaded, unsaved.
    bool ImportFunctionFile(const QString& path);

    QComboBox* GetFunctionsCombobox() const;
    ShortcutListComboBox* GetShortcutList() const { return m_Combobox; }
    LineEdit* GetNameEdit() const { return m_LineEdit; }
    QCheckBox* GetLearningCheckBox() const { return m_LearningCheckBox; }
    QToolButton* GetSaveButton() const { return m_Save; }
    QToolButton* GetExportButton() const { return m_Export; }
    QToolButton* GetNewButton() const { return m_Plus; }
    QToolButton* GetDeleteButton() const { return m_Delete; }
    QToolButton* GetFolderButton() const { return m_Folder; }
    QToolButton* GetImportButton() const { return m_Open; }

public slots:
    bool SaveDialog();
    bool SaveFunction();
    bool AddNewDialog();
    bool LoadDialog();
    bool DeleteDialog();
    bool OpenFunctionsDirectory();
    void AddFunctionToCombobox(XmlFunctionQt* function, bool select);
    void DeleteFunctionFromCombobox(XmlFunctionQt* function);
    void FunctionsComboboxCurrentIndexChanged(int index);
    void FunctionNameEditChanged(const QString& text);
    void FunctionNameEditingFinished();
    void CheckBoxStateChanged(int state);

private:
    void BuildUi();
    QToolButton* MakeButton(const QString& name, const QString& icon);

    FunctionsTab* m_Owner = nullptr;
    QHBoxLayout* m_CardWidgetLayout = nullptr;
    QVBoxLayout* m_inCardMainLayout = nullptr;
    QLabel* m_LineEditLbl = nullptr;
    QHBoxLayout* m_inCardEditLayout = nullptr;
    LineEdit* m_LineEdit = nullptr;
    QToolButton* m_Save = nullptr;
    QToolButton* m_Export = nullptr;
    QLabel* m_ComboboxLbl = nullptr;
    QHBoxLayout* m_inCardComboboxLayout = nullptr;
    ShortcutListComboBox* m_Combobox = nullptr;
    QToolButton* m_Plus = nullptr;
    QToolButton* m_Delete = nullptr;
    QToolButton* m_Open = nullptr;
    QToolButton* m_Folder = nullptr;
    QLabel* m_LearningLbl = nullptr;
    QCheckBox* m_LearningCheckBox = nullptr;
};

} // namespace ValdruneQt
