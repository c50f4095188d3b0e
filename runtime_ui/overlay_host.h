// The in-game overlay on the window's SDL renderer: the NES menu, the
// save-state panel and the game's own overlay, drawn with Dear ImGui over
// the game picture. The window calls these at start, for every event, once
// per presented picture and at the end.
#pragma once

#include <SDL.h>

#include "runtime_ui/window_ui_host.h"

// False (the window then runs without the overlay) when the menu or an
// ImGui back-end cannot start; says why on standard error.
bool cyc_ui_init(SDL_Window* window, SDL_Renderer* renderer, const WindowUiHost& host);
void cyc_ui_shutdown();
void cyc_ui_process_event(const SDL_Event& event);
void cyc_ui_render();
