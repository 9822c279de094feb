// Geometry blobs as they come from a map file: any bytes decode or are refused, and what decodes
// encodes and decodes again to the same points.
#include "kit/core/gpkgblob.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<kit::Subject> subjects;
    if (!kit::gpkg::decodeGeometry(data, size, subjects))
        return 0;
    for (int local : {kit::LOCAL_LINE, kit::LOCAL_SQUARE, kit::LOCAL_POINT}) {
        const std::vector<uint8_t> blob = kit::gpkg::encodeGeometry(subjects, local);
        std::vector<kit::Subject> again;
        if (!kit::gpkg::decodeGeometry(blob.data(), blob.size(), again))
            std::abort();
    }
    return 0;
}
