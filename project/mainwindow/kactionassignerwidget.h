// The list of the Action Assigner page: the host's actions and macro scripts (filled with the page).
#pragma once

#include <QWidget>

namespace ValdruneQt {

class ActionAssignerWidget : public QWidget {
    Q_OBJECT
public:
    explicit ActionAssignerWidget(QWidget* parent = nullptr);
};

} // namespace ValdruneQt
