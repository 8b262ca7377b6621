#include "kactionassignermanagerwidget.h"

namespace ValdruneQt {

ActionAssignerManagerWidget::ActionAssignerManagerWidget(QWidget* parent) : QFrame(parent) {}

} // namespace ValdruneQt
