/*
 * Reports every command id as handled without acting on it.
 */
#include "kkestraboxmenuactioncallback.h"

namespace ValdruneQt {

BOOL KestraboxMenuActionCallback::ExecuteAction(int id)
{
    (void)id;
    return TRUE;
}

} // namespace ValdruneQt
