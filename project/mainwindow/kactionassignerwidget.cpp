#include "kactionassignerwidget.h"

namespace ValdruneQt {

ActionAssignerWidget::ActionAssignerWidget(QWidget* parent) : QWidget(parent) {}

} // namespace ValdruneQt
