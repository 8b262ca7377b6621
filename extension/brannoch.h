// The plug-in class: a global utility that does nothing when the host
// starts it. The library exists for the interfaces that hang on its class
// descriptor.
#pragma once

#include "pplugin.h"

class Brannoch : public GUP {
public:
    // 0: nothing to keep running; the library stays loaded for the host's
    // whole run either way.
    DWORD Start() override { return 0; }
    void Stop() override {}
    DWORD_PTR Control(DWORD parameter) override
    {
        (void)parameter;
        return 0;
    }
    IOResult Save(ISave* isave) override
    {
        (void)isave;
        return IO_OK;
    }
    IOResult Load(ILoad* iload) override
    {
        (void)iload;
        return IO_OK;
    }
    void DeleteThis() override { delete this; }
};
