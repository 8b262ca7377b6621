// The header frame of the Profile Manager page (its title and buttons come with the page).
#pragma once

#include <QFrame>

namespace ValdruneQt {

class ProfilesManagerWidget : public QFrame {
    Q_OBJECT
public:
    explicit ProfilesManagerWidget(QWidget* parent = nullptr);
};

} // namespace ValdruneQt
