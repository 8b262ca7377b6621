#include "kprofilesmanagerwidget.h"

namespace ValdruneQt {

ProfilesManagerWidget::ProfilesManagerWidget(QWidget* parent) : QFrame(parent) {}

} // namespace ValdruneQt
