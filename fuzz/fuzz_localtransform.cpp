// The chunk reader of the Edit Poly transform data (a scene file's chunks
// 4803 count, 4804 offsets, 4805 text): any bytes are read without a
// fault, a refused count allocates nothing, and what loads saves in the
// same form and loads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editpolydelta.h"
#include "pscenesave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LocalTransformData loaded;
    platform::MemoryLoad load(std::vector<std::uint8_t>(data, data + size));
    const IOResult result = loaded.Load(&load);
    // Never more offsets than the input could have held.
    if (static_cast<std::size_t>(loaded.offsets.Count()) * 12u > size)
        std::abort();
    if (result != IO_OK)
        return 0;
    platform::MemorySave save;
    if (loaded.Save(&save) != IO_OK)
        std::abort();
    LocalTransformData again;
    platform::MemoryLoad reload(save.Bytes());
    if (again.Load(&reload) != IO_OK || again.offsets.Count() != loaded.offsets.Count() ||
        again.text.str() != loaded.text.str())
        std::abort();
    for (int k = 0; k < loaded.offsets.Count(); ++k) {
        const Point3& a = loaded.offsets[k];
        const Point3& b = again.offsets[k];
        // Compared bit for bit (NaN offsets included).
        if (std::memcmp(&a, &b, sizeof(Point3)) != 0)
            std::abort();
    }
    return 0;
}
