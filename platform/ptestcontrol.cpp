// Resets the whole simulation: the operating-system half and the host half.
#include "testcontrol.h"

namespace platform::test {

void ResetAll()
{
    ResetWin();
    ResetMax();
}

} // namespace platform::test
