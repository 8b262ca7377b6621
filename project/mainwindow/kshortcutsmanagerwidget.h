// The header frame of the Shortcut Manager page: its title, a hint, and the
// buttons that add a shortcut, reveal the shortcuts folder and import a
// shortcut file.
#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace ValdruneQt {

class ShortCutsManagerWidget : public QFrame {
    Q_OBJECT
public:
    explicit ShortCutsManagerWidget(QWidget* parent = nullptr);
    ~ShortCutsManagerWidget() override;

    // The buttons' handlers: the new-shortcut dialog through the main
    // window, the folder in the file browser, a shortcut file imported.
    void AddNewButton();
    void DirButton();
    // Whether a file was imported.
    bool OpenButton();

    QToolButton* GetAddButton() const { return m_AddButton; }
    QToolButton* GetDirButton() const { return m_DirButton; }
    QToolButton* GetOpenButton() const { return m_OpenButton; }

private:
    QLabel* m_Title = nullptr;
    QLabel* m_Hint = nullptr;
    QToolButton* m_AddButton = nullptr;
    QToolButton* m_DirButton = nullptr;
    QToolButton* m_OpenButton = nullptr;
};

} // namespace ValdruneQt
