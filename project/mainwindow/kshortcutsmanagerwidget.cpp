#include "kshortcutsmanagerwidget.h"

namespace ValdruneQt {

ShortCutsManagerWidget::ShortCutsManagerWidget(QWidget* parent) : QFrame(parent) {}

} // namespace ValdruneQt
