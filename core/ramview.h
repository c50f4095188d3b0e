// RAM views: compiled code for routines the game runs from RAM.
#pragma once

#include <cstdint>

void ramview_reset();
// The view that starts at pc, or -1.
int ramview_lookup(uint16_t pc);
void ramview_run(int view);
void ramview_end_frame();
void ramview_state_reset();
extern uint64_t ramview_cycles;
