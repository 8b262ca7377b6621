// Stand-in bookkeeping: how many things of a kind are alive, so that tests
// can see what a call made and did not free. A member of this type counts
// its owner: every construction (copies included) adds one, every
// destruction takes one away. The counters live in the platform library
// (pmodstack.cpp), so that a module using these types keeps no counter of
// its own.
#pragma once

namespace platform {

enum class LiveKind { Mesh, DerivedObject, RemapDir };
int& LiveCounter(LiveKind kind);

template <LiveKind Kind>
class LiveCount {
public:
    LiveCount() { ++LiveCounter(Kind); }
    LiveCount(const LiveCount&) { ++LiveCounter(Kind); }
    LiveCount& operator=(const LiveCount&) { return *this; }
    ~LiveCount() { --LiveCounter(Kind); }
};

} // namespace platform
