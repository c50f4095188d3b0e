// The game module's hooks record, as the game build hands it to the runtime.
#pragma once

#include <cstdint>

#include "runtime/game_hooks.h"

// The filled record (its present_rate slot follows the active setting).
GameHooks* vek_module_hooks();
void vek_set_present_rate_slot(uint32_t rate);
