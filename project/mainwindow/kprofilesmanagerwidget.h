// The header frame of the Profile Manager page: its title and the buttons
// that add a profile, reveal the profiles folder and import a profile file.
#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace ValdruneQt {

class ProfilesManagerWidget : public QFrame {
    Q_OBJECT
public:
    explicit ProfilesManagerWidget(QWidget* parent = nullptr);
    ~ProfilesManagerWidget() override;

    // The new-profile dialog through the main window; false without one.
    bool AddNewButton();
    void DirButton();
    // Whether a file was imported; false for a cancelled dialog.
    bool OpenButton();

    QToolButton* GetAddButton() const { return m_AddButton; }
    QToolButton* GetDirButton() const { return m_DirButton; }
    QToolButton* GetOpenButton() const { return m_OpenButton; }

private:
    QLabel* m_Title = nullptr;
    QToolButton* m_AddButton = nullptr;
    QToolButton* m_DirButton = nullptr;
    QToolButton* m_OpenButton = nullptr;
};

} // namespace ValdruneQt
