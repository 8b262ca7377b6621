// The card at the top of the wheel-events page: the selected set's name
// (typing renames it), the list of sets, and the buttons that save, export,
// create, delete and import sets.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

namespace ValdruneQt {

class WheelEventsTab;
class XmlWheelEventsQt;

class WheelEventsTabCardWidget : public QWidget {
    Q_OBJECT
public:
    explicit WheelEventsTabCardWidget(WheelEventsTab* page);

    // Imports a set file (see LoadDialog); false when nothing was imported.
    bool ImportWheelEventsFile(const QString& path);
    // Shows a failed write of the export file (the file error code a
    // selection through the store answered); nothing for 0.
    void ReportExportFailure(int error);

    QLineEdit* GetLineEdit() const { return m_LineEdit; }
    QComboBox* GetCombobox() const { return m_Combobox; }
    QToolButton* GetSaveButton() const { return m_Save; }
    QToolButton* GetExportButton() const { return m_Export; }
    QToolButton* GetPlusButton() const { return m_Plus; }
    QToolButton* GetDeleteButton() const { return m_Delete; }
    QToolButton* GetOpenButton() const { return m_Open; }

public slots:
    void SaveDialog();
    bool SaveWheelEvents();
    bool AddNewDialog();
    bool DeleteDialog();
    bool LoadDialog();
    void WheelEventsComboboxCurrentIndexChanged(int index);
    void WheelEventsNameEditChanged(const QString& text);

private:
    void SetupUi();
    // The set's own file; a failed write adds its text to the failures.
    bool SaveOwnFile(XmlWheelEventsQt* set, QStringList& failures);
    void ReportWriteFailures(const QStringList& failures);
    static void PostChanged();

    WheelEventsTab* m_page = nullptr;
    QHBoxLayout* m_CardWidgetLayout = nullptr;
    QVBoxLayout* m_inCardMainLayout = nullptr;
    QLabel* m_LineEditLbl = nullptr;
    QHBoxLayout* m_inCardEditLayout = nullptr;
    QLineEdit* m_LineEdit = nullptr;
    QSpacerItem* m_EditSpacer = nullptr;
    QToolButton* m_Save = nullptr;
    QToolButton* m_Export = nullptr;
    QSpacerItem* m_EditEndSpacer = nullptr;
    QLabel* m_ComboboxLbl = nullptr;
    QHBoxLayout* m_inCardComboboxLayout = nullptr;
    QComboBox* m_Combobox = nullptr;
    QSpacerItem* m_ComboboxSpacer = nullptr;
    QToolButton* m_Plus = nullptr;
    QToolButton* m_Delete = nullptr;
    QToolButton* m_Open = nullptr;
    QSpacerItem* m_ComboboxEndSpacer = nullptr;
};

} // namespace ValdruneQt
