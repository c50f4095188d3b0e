// The NES runtime's in-game menu: its own rows (audio synthesis, VSync,
// the disk drive with a disk image, shortcut bindings, the Zapper, quit,
// save states and rewind) behind the family's standard display, graphics,
// audio and system items, then the game module's settings. Values are the
// game window's settings; every change is written to config.ini at once.
// Main thread only.
#pragma once

#include <cstdint>

#include "runtime_ui/runtime_menu.h"
#include "runtime_ui/window_ui_host.h"

constexpr int nes_menu_item_capacity = 128;
constexpr uint64_t nes_menu_quit_window_ms = 2999;  // a second Quit press within it quits

RuntimeMenu* nes_menu_create(const WindowUiHost& host);
void nes_menu_destroy();
RuntimeMenu* nes_menu_get();
void nes_menu_refresh_status();

// While true the window routes keys and buttons here instead of the game.
bool nes_menu_captures_input();
void nes_menu_toggle();
bool nes_menu_open_states(bool rewind);
void nes_menu_navigate(int32_t code, int repeat);
void nes_menu_set_notice(const char* title, const char* body);

// False for keys the runtime owns ("cyc.", "display.", "graphics.",
// "audio.", "system.") and for a null key.
bool nes_menu_is_game_key(const char* key);
