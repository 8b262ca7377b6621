// The header frame of the Shortcut Manager page (its title and buttons come with the page).
#pragma once

#include <QFrame>

namespace ValdruneQt {

class ShortCutsManagerWidget : public QFrame {
    Q_OBJECT
public:
    explicit ShortCutsManagerWidget(QWidget* parent = nullptr);
};

} // namespace ValdruneQt
