/*
 * Formats the three version macros as "major.minor.patch" when all are defined, otherwise returns
 * a fixed placeholder.
 */
#include "cts/program_version.h"

#include "platform/c_format.h"

namespace cts {

std::string ProgramVersion()
{
#if defined(KV_VERSION_MAJOR) && defined(KV_VERSION_MINOR) && defined(KV_VERSION_PATCH)
    return kv::formatC("%i.%i.%i", KV_VERSION_MAJOR, KV_VERSION_MINOR, KV_VERSION_PATCH);
#else
    return "Vx.x.x";
#endif
}

} // namespace cts
