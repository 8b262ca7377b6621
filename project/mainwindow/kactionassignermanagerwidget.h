// The header frame of the Action Assigner page: its title and a hint.
#pragma once

#include <QFrame>

class QLabel;

namespace ValdruneQt {

class ActionAssignerManagerWidget : public QFrame {
    Q_OBJECT
public:
    explicit ActionAssignerManagerWidget(QWidget* parent = nullptr);
    ~ActionAssignerManagerWidget() override;

private:
    QLabel* m_Title = nullptr;
    QLabel* m_Hint = nullptr;
};

} // namespace ValdruneQt
