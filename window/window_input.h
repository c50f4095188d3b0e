// The frame's input snapshot: the keyboard (with the Alt+Enter rule) and
// every open controller.
#pragma once

#include <SDL.h>

#include "settings/bindings.h"

void window_input_snapshot(InputSnapshot& out);
// A key that goes down counts as down in the snapshots until
// window_input_frame_read, however soon it is let go again.
void window_input_note_event(const SDL_Event& event);
void window_input_frame_read();
// Keeps the Enter of an Alt+Enter away from the game after Alt is let go
// first; keys is changed in place.
void alt_enter_filter(uint8_t* keys, uint8_t& latch);
