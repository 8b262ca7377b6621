// Test control of the simulated platform: drive the clock, press keys, set
// windows and host context, read the listener and the recorded scripts.
// Tests and the stand-in host program include this; the plug-ins never do.
#pragma once

#include "pcolors.h"
#include "pcontext.h"
#include "testcontrol_controls.h"
#include "testcontrol_max.h"
#include "testcontrol_scene.h"
#include "testcontrol_services.h"
#include "testcontrol_viewport.h"
#include "testcontrol_win.h"

namespace platform::test {
// Puts every part of the simulation back into its starting state.
void ResetAll();
}
