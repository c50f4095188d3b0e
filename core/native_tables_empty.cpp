// The dispatch tables of a build without translated code. This object holds
// nothing else, so a game build that links its generated tables leaves it out
// of the link.
#include "core/native_dispatch.h"

const NativeTables native_tables = {};
