// Placeholder until isolated calls land.
#include "runtime/mod_calls.h"

void cyc_mod_flush_events() {}
