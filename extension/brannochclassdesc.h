// The descriptor of the plug-in class. Every interface of the library is
// made with it and so registers with it.
#pragma once

#include "pplugin.h"

constexpr Class_ID BRANNOCH_CLASS_ID(0x3cd27844, 0x73c8d837);

class BrannochClassDesc : public ClassDesc2 {
public:
    int IsPublic() override { return 1; }
    void* Create(BOOL loading = FALSE) override;
    BOOL OkToCreate(Interface* ip) override;
    const MCHAR* ClassName() override;
    const MCHAR* NonLocalizedClassName() override { return L"Brannoch"; }
    const MCHAR* InternalName() override { return L"Brannoch"; }
    SClass_ID SuperClassID() override { return GUP_CLASS_ID; }
    Class_ID ClassID() override { return BRANNOCH_CLASS_ID; }
    const MCHAR* Category() override;
    DWORD InitialRollupPageState() override { return 0x7FFFFFFF; }
    HINSTANCE HInstance() override;
};

// The one descriptor, made on first use.
BrannochClassDesc* GetBrannochClassDesc();
