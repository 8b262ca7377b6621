// What differs between the builds for the host releases: the host version
// constant the library reports, and whether the poly-mesh slice and face
// retriangulation calls pass the host's triangulation type.
#pragma once

#include "pwin.h"

#ifndef BRANNOCH_HOST_RELEASE
#define BRANNOCH_HOST_RELEASE 24000
#endif

namespace Valdrune {

// Release in the high 16 bits, API number in bits 8 to 15, SDK revision in
// the low 8 bits; 0 for a release the plug-in is not built for.
constexpr DWORD HostVersionConstant(int release)
{
    switch (release) {
    case 22000: return (22000u << 16) | (55u << 8) | 0u;
    case 24000: return (24000u << 16) | (60u << 8) | 0u;
    case 25000: return (25000u << 16) | (62u << 8) | 0u;
    case 26000: return (26000u << 16) | (64u << 8) | 0u;
    default: return 0;
    }
}

constexpr int kHostRelease = BRANNOCH_HOST_RELEASE;
constexpr DWORD kLibVersion = HostVersionConstant(kHostRelease);
static_assert(kLibVersion != 0, "BRANNOCH_HOST_RELEASE names no host release the plug-in is built for");

// The triangulation type the Mesh interface passes to slice and
// retriangulation in the 26000 build.
constexpr bool kPassTriangulationType = kHostRelease == 26000;
constexpr int kTriangulationType = 2;

} // namespace Valdrune
