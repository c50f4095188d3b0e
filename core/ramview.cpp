// This build compiles no RAM views: lookups never find one.
#include "core/ramview.h"

uint64_t ramview_cycles;

void ramview_reset() {}
int ramview_lookup(uint16_t) { return -1; }
void ramview_run(int) {}
void ramview_end_frame() {}
void ramview_state_reset() {}
