#include "core/native_dispatch.h"

bool native_can_enter(uint16_t) { return false; }
void native_run() {}
