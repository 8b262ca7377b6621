// The header frame of the Action Assigner page (its title and filter come with the page).
#pragma once

#include <QFrame>

namespace ValdruneQt {

class ActionAssignerManagerWidget : public QFrame {
    Q_OBJECT
public:
    explicit ActionAssignerManagerWidget(QWidget* parent = nullptr);
};

} // namespace ValdruneQt
