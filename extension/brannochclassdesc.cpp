/*
 * Describes the plug-in class to the host, makes instances when asked, and shares a single
 * descriptor, built on first use, with every caller.
 */
#include "brannochclassdesc.h"

#include <new>

#include "brannoch.h"
#include "module.h"

void* BrannochClassDesc::Create(BOOL loading)
{
    (void)loading;
    // Cast to GUP* before becoming void*, so the pointer has that base's address; null when memory
    // runs out.
    return static_cast<GUP*>(new (std::nothrow) Brannoch);
}

BOOL BrannochClassDesc::OkToCreate(Interface* ip)
{
    (void)ip;
    return 1;
}

const MCHAR* BrannochClassDesc::ClassName()
{
    return GetString(IDS_CLASS_NAME);
}

const MCHAR* BrannochClassDesc::Category()
{
    return GetString(IDS_CATEGORY);
}

HINSTANCE BrannochClassDesc::HInstance()
{
    return Valdrune::ModuleHandle();
}

BrannochClassDesc* GetBrannochClassDesc()
{
    static BrannochClassDesc desc;
    return &desc;
}
