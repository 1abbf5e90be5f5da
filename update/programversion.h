// The version of the running program, fixed when the executable is linked:
// major·100000 + minor·1000 + patch (100001 is "1.0.1").
#pragma once

#include <QString>

namespace ProgramVersion {
// The number the update server is asked about.
uint current();
// current() as "major.minor.patch".
QString text();
} // namespace ProgramVersion
