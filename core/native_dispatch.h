// Entry into the build's translated code. The default build has empty
// dispatch tables, so no pc can be entered and every step interprets.
#pragma once

#include <cstdint>

bool native_can_enter(uint16_t pc);
void native_run();
