// The flicker log ("--flicker-log"): what changed in the wide scene from one
// build to the next (objects vanishing, coming back, jumping; the wide rink
// switching on and off; falls back to the console's picture).
#pragma once

#include <cstdint>

// After a scene build that gave `layers` layers (0 = the fallback picture).
void vek_flicker_log_scene(int32_t layers);
void vek_flicker_log_reset();
