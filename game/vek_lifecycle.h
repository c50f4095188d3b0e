// The module's hooks that are not about the picture: the period-length patch
// before each frame, the start hook and the state-loaded hook.
#pragma once

#include <cstdint>

void vek_period_patch(uint64_t user);
void vek_on_start(uint64_t user);
void vek_on_state_loaded(uint64_t user);
// Forgets the period patch's memory of the clock (tests).
void vek_period_patch_reset();
