// Placeholder until the hook registry lands: no site is ever armed.
#include "runtime/hook_sites.h"

bool hook_armed_at(uint16_t) { return false; }
void hook_run_site(uint16_t) {}
void hook_flush_frame_events() {}
bool hook_check_registrations() { return true; }  // no registrations, no sites
