/*
 * Finds or creates a type's counter under a lock; map nodes stay put, so returned references
 * remain valid.
 */
#include "plivecount.h"

#include <map>
#include <mutex>
#include <typeindex>

namespace platform {

int& LiveCounter(const std::type_info& kind)
{
    static std::mutex guard;
    static std::map<std::type_index, int> counters;
    std::lock_guard<std::mutex> lock(guard);
    return counters[std::type_index(kind)];
}

} // namespace platform
