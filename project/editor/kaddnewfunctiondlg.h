// The small modal dialog that asks which kind of shortcut to create. exec()
// returns the kind: 1105 single tap, 1106 multi tap, 1108 context
// sensitive, 0 when the window is closed without a choice.
#pragma once

#include <QDialog>

class QPushButton;

namespace ValdruneQt {

class AddNewFunctionDlg : public QDialog {
    Q_OBJECT
public:
    AddNewFunctionDlg();

    QPushButton* GetSingleTapButton() const { return m_SingleTap; }
    QPushButton* GetMultiTapButton() const { return m_MultiTap; }
    QPushButton* GetContextButton() const { return m_Context; }

public slots:
    void SingleTapPress();
    void MultiTapPress();
    void ContextTapPress();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* m_SingleTap = nullptr;
    QPushButton* m_MultiTap = nullptr;
    QPushButton* m_Context = nullptr;
};

} // namespace ValdruneQt
