#pragma once
// Pendrik's own version, as the report and the About box show it: the
// project version set in CMake, "Vx.x.x" when the build has none.
#include <string>

namespace cts {

std::string ProgramVersion();

} // namespace cts
