// The frame's input snapshot: the keyboard (with the Alt+Enter rule) and
// every open controller.
#pragma once

#include "settings/bindings.h"

void window_input_snapshot(InputSnapshot& out);
// Keeps the Enter of an Alt+Enter away from the game after Alt is let go
// first; keys is changed in place.
void alt_enter_filter(uint8_t* keys, uint8_t& latch);
