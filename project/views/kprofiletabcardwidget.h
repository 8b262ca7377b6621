// The upper card of the Profile page: the profile's name and the list of
// profiles. Its buttons and dialogs come with the profile views.
#pragma once

#include <QFrame>

class QComboBox;
class QLineEdit;

namespace ValdruneQt {

class XmlProfileQt;

class ProfileTabCardWidget : public QFrame {
    Q_OBJECT
public:
    explicit ProfileTabCardWidget(QWidget* parent = nullptr);

    void SetProfileNameText(const QString& name);
    // The entry whose item data is the profile takes its current name.
    void UpdateComboboxItemText(XmlProfileQt* profile);
    // Refills the list with every loaded profile and selects the selected one.
    void FillProfiles();
    QComboBox* GetProfilesCombobox() const { return m_Profiles; }
    QLineEdit* GetNameEdit() const { return m_Name; }

private:
    QLineEdit* m_Name = nullptr;
    QComboBox* m_Profiles = nullptr;
};

} // namespace ValdruneQt
