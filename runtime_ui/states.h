// The save-state browser over the session's twelve slots and rewind
// history: its selection, its keys, its drawing and its status line, as the
// overlay, the NES menu, the window and the QA server call them. Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime_ui/window_ui_host.h"
#include "session/session_states.h"

union SDL_Event;
struct SDL_Renderer;

constexpr uint64_t state_overwrite_window_ms = 2999;  // a second S press within it overwrites

enum StatePanelMode : int32_t { STATE_PANEL_CLOSED = 0, STATE_PANEL_BROWSER = 1, STATE_PANEL_REWIND = 2 };

// Start and end (the overlay's). The renderer may be null: textures are
// then never made and the thumbnails show their placeholder.
void states_init(SDL_Renderer* renderer, const WindowUiHost& host);
void states_shutdown();

// The selected slot through the session's commands, the outcome on the
// status line.
void states_save_slot();
void states_load_slot();
// The save key and button: an occupied slot asks "Press again to overwrite"
// first and is written on a second press within the overwrite window.
void states_request_save();
int states_selected_slot();
void states_select_slot(int slot);
bool states_slot_exists(int slot);
bool states_slot_thumbnail_valid(int slot);

// The rewind history as the window drives it: captures only while the
// panel is closed and states are available.
bool states_rewind_due(int64_t frame);
void states_capture_rewind(int64_t frame);
void states_resume_rewind();
void states_set_rewind_cursor(size_t index);

// The panel.
bool states_open_panel(bool rewind);
void states_close_panel();
bool states_panel_open();
StatePanelMode states_panel_mode();
void states_handle_event(const SDL_Event& event);
void states_move_selection(int delta);
void states_draw_panel();
const char* states_status_text();
// The QA state reply's fragment.
void states_status_json(char* buffer, size_t size);
