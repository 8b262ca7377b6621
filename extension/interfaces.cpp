#include "interfaces.h"

#include "icore.h"
#include "ihooks.h"
#include "iinode.h"
#include "imesh.h"
#include "imodstack.h"
#include "iinput.h"
#include "imapping.h"
#include "ipoly.h"
#include "iview.h"
#include "iwindows.h"
#include "iwrapconform.h"
#include "module.h"

namespace Valdrune {

namespace {

// The one list of the interfaces. Each is a function-local static made in
// the order written here (C++ fixes none across source files), and each
// creates the class descriptor on its first use and registers with it, so
// the descriptor lists them in this order. The interfaces of the other
// services go here, in this order after "Core": "Hooks", "Node", "Input",
// "Mapping", "Mesh", "ModStack", "Poly", "View", "Windows", then the lookup
// of the host's closest-point core interface, then "WrapConform".
bool MakeInterfaces()
{
    static ICore core;
    static IHooks hooks;
    static IINode node;
    static IInput input;
    static IMapping mapping;
    static IMesh mesh;
    static IModStack modStack;
    static IPoly poly;
    static IView view;
    static IWindows windows;
    LookUpClosestPointService();
    static IWrapConform wrapConform;
    CaptureHostThread();
    return true;
}

} // namespace

void PublishInterfaces()
{
    static const bool made = MakeInterfaces();
    (void)made;
}

} // namespace Valdrune
