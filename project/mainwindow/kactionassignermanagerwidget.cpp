/*
 * Builds the page's header frame by stacking a title, a hint and a spacer in one vertical layout.
 */
#include "kactionassignermanagerwidget.h"

#include <QSpacerItem>
#include <QVBoxLayout>

#include "kfunctions.h"
#include "kmanagerheader.h"

namespace ValdruneQt {

ActionAssignerManagerWidget::ActionAssignerManagerWidget(QWidget* parent) : QFrame(parent)
{
    QVBoxLayout* layout = ManagerHeader::Layout(this, 2);
    m_Title = ManagerHeader::AddTitle(layout, QStringLiteral("Action Assigner"), this);
    m_Hint = ManagerHeader::AddHint(
        layout, QStringLiteral("Actions Can Be Directly Drag N Drop To Any Shortcut Editor Fields"), this);
    // The spacer expands both ways and takes up spare room below the hint; its base size of 40 by
    // 20 goes through ScaleToScreen.
    layout->addItem(
        new QSpacerItem(ScaleToScreen(40), ScaleToScreen(20), QSizePolicy::Expanding, QSizePolicy::Expanding));
}

ActionAssignerManagerWidget::~ActionAssignerManagerWidget() = default;

} // namespace ValdruneQt
