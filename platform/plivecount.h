// Stand-in bookkeeping: how many things of a kind are alive, so that tests
// can see what a call made and did not free. A member of this type counts
// its owner: every construction (copies included) adds one, every
// destruction takes one away.
#pragma once

#include <typeinfo>

namespace platform {

// The counter of a kind. It lives in the platform, not in an inline static
// of each module that counts, so that a module keeps no process-wide
// symbol of its own and can still be unloaded.
int& LiveCounter(const std::type_info& kind);

template <typename Owner>
class LiveCount {
public:
    LiveCount() { ++Count(); }
    LiveCount(const LiveCount&) { ++Count(); }
    LiveCount& operator=(const LiveCount&) { return *this; }
    ~LiveCount() { --Count(); }
    static int& Count() { return LiveCounter(typeid(Owner)); }
};

} // namespace platform
