// The library's published interfaces, made in one place in their fixed
// order.
#pragma once

namespace Valdrune {

// Makes every interface (once; later calls do nothing), in the order the
// class descriptor lists them, and then takes the host's main thread.
// Runs when the module loads; the interfaces live until it unloads and go
// in the reverse order, the class descriptor last.
void PublishInterfaces();

} // namespace Valdrune
