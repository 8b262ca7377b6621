/*
 * Anchors the abstract script interface with its out-of-line destructor and nothing else.
 */
#include "kvaldrunefpsinterface.h"

namespace ValdruneQt {

ValdruneFPSInterface::~ValdruneFPSInterface() = default;

} // namespace ValdruneQt
