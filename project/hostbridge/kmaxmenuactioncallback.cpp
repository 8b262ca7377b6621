/*
 * Turns any action id of the main table into opening the main window.
 */
#include "kmaxmenuactioncallback.h"

#include "kmainwindowqt.h"

namespace ValdruneQt {

MaxMenuActionCallback::~MaxMenuActionCallback() = default;

BOOL MaxMenuActionCallback::ExecuteAction(int id)
{
    (void)id;
    OpenMainWindow();
    return TRUE;
}

} // namespace ValdruneQt
