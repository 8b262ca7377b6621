// The card at the top of the Profile page: the selected profile's name, the
// list of loaded profiles and the profile commands (save, export as XML or
// as an archive, new, delete, open an XML file or an archive, import an
// archive). Editing the name renames the selected profile. UI thread only.
#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

namespace ValdruneQt {

class LineEdit;
class ProfileTab;
class XmlProfileQt;

class ProfileTabCardWidget : public QWidget {
    Q_OBJECT
public:
    // Made without a Qt parent; the owner page places it in its layout.
    explicit ProfileTabCardWidget(ProfileTab* owner);
    ~ProfileTabCardWidget() override;

    void UpdateProfileCombobox();
    void UpdateComboboxItemText(XmlProfileQt* profile);
    void SetProfileNameText(const QString& name);
    // Selects a listed profile from outside (a quick slot).
    void SelectProfile(XmlProfileQt* profile);
    // Imports a profile XML file; true when it was imported.
    bool LoadXml(const QString& path);
    // Imports a profile archive; true when the archive could be read.
    bool ImportZip(const QString& path);
    // Shows a profile just added to the store: the list is refilled in the
    // store's order and the profile's row is selected without a selection
    // handler running.
    void ShowAddedProfile(XmlProfileQt* profile);

    QComboBox* GetProfilesCombobox() const { return m_Combobox; }
    QLineEdit* GetNameEdit() const;
    QToolButton* GetSaveButton() const { return m_Save; }
    QToolButton* GetExportButton() const { return m_Export; }
    QToolButton* GetZipExportButton() const { return m_ZipExport; }
    QToolButton* GetPlusButton() const { return m_Plus; }
    QToolButton* GetDeleteButton() const { return m_Delete; }
    QToolButton* GetOpenButton() const { return m_Open; }

public slots:
    bool SaveProfile();
    bool SaveDialog();
    bool ZipExportDialog();
    bool ZipImportDialog();
    bool AddNewDialog();
    bool LoadDialog();
    bool DeleteDialog();
    void DeleteProfileFromCombobox(XmlProfileQt* profile);
    void ProfileComboboxCurrentIndexChanged(int row);
    void ProfileNameEditChanged(const QString& text);
    void ProfileNameEditFinished();

private:
    // Writes the export archive; the failure text, empty on success, and
    // the shortcuts that could not be saved.
    QString WriteArchive(XmlProfileQt* profile, const QString& path, QStringList& unsaved);
    int RowOfProfile(const XmlProfileQt* profile) const;

    ProfileTab* m_Owner = nullptr;
    QHBoxLayout* m_CardWidgetLayout = nullptr;
    QVBoxLayout* m_inCardMainLayout = nullptr;
    QLabel* m_LineEditLbl = nullptr;
    QHBoxLayout* m_inCardEditLayout = nullptr;
    LineEdit* m_LineEdit = nullptr;
    QToolButton* m_Save = nullptr;
    QToolButton* m_Export = nullptr;
    QToolButton* m_ZipExport = nullptr;
    QLabel* m_ComboboxLbl = nullptr;
    QHBoxLayout* m_inCardComboboxLayout = nullptr;
    QComboBox* m_Combobox = nullptr;
    QToolButton* m_Plus = nullptr;
    QToolButton* m_Delete = nullptr;
    QToolButton* m_Open = nullptr;
};

} // namespace ValdruneQt
