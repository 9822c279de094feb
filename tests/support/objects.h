// Stored map objects as whole copies, for tests that compare every field.
#pragma once

#include "kit/core/mapfile.h"

#include <optional>

// The object a ref reads, copied whole; none for a false ref.
inline std::optional<kit::MapObject> whole(kit::ObjectRef r) {
    return r ? std::optional<kit::MapObject>(r.toObject()) : std::nullopt;
}

// A coordinate as a map in memory gives it back: the nearest millimetre.
inline double onGrid(double v) {
    return kit::fromGrid(kit::toGrid(v));
}
