// Compiled once into the update library with the release's version; an
// executable that is to claim another version compiles this file itself with
// its own RAVSAL_PROGRAM_VERSION, and the linker then never takes the library's.
#include "programversion.h"
#include "updateprotocol.h"

#ifndef RAVSAL_PROGRAM_VERSION
#error "RAVSAL_PROGRAM_VERSION must be defined"
#endif

uint ProgramVersion::current()
{
    return RAVSAL_PROGRAM_VERSION;
}

QString ProgramVersion::text()
{
    return UpdateProtocol::versionText(current());
}
