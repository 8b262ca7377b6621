// Resets the whole simulation: the operating-system half, the host half, the
// scene and the host context panel.
#include "testcontrol.h"

namespace platform::test {

void ResetAll()
{
    ResetWin();
    ResetControls();
    ResetViewports();
    ResetMax();
    ResetScene();
    ResetServices();
    ResetColors();
    FollowHostContextPanel(false);
    ResetHostContext();
}

} // namespace platform::test
