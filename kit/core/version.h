// The version check of the kit's core: the map components call it when created, so that each refuses
// a core library older than the interface it is written for.
#pragma once

#include <stdexcept>
#include <string>

namespace kit {

// Raised when a component is created while the library reports a version below the one required.
class EGisAccessVersion : public std::runtime_error {
public:
    explicit EGisAccessVersion(const std::string &message) : std::runtime_error(message) {}
};
// Throws EGisAccessVersion (in the kit's language) when mapGetMapApiVersion(mapGisAccessStart()) is
// below KIT_API_MIN_VERSION. Every component and map window calls it when created.
void mapCheckAccessVersion();

} // namespace kit
