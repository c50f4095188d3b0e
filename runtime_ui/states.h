// The save-state browser, its twelve slots with thumbnails, and the rewind
// history: the panel's operations as the overlay, the NES menu, the window
// and the QA server call them. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/output_file.h"
#include "runtime_ui/window_ui_host.h"

union SDL_Event;
struct SDL_Renderer;

constexpr int state_slot_count = 12;
constexpr size_t state_image_limit = size_t(64) << 20;        // bytes of one slot file or snapshot
constexpr uint64_t state_overwrite_window_ms = 2999;         // a second S press within it overwrites

enum StatePanelMode : int32_t { STATE_PANEL_CLOSED = 0, STATE_PANEL_BROWSER = 1, STATE_PANEL_REWIND = 2 };

// Start and end (the overlay's). The renderer may be null: textures are
// then never made and the thumbnails show their placeholder.
void states_init(SDL_Renderer* renderer, const WindowUiHost& host);
void states_shutdown();

// Thumbnails and slots.
void states_capture_thumbnail(const uint32_t* pixels, int width, int height);
std::string states_slot_path(int slot);
bool states_read_file(const char* path, size_t limit, std::vector<uint8_t>& bytes);
// Replaces only nothing or a file of the kind; false with the reason in
// error otherwise.
bool states_write_file_atomic(const char* path, const void* bytes, size_t size, const FileKind& kind, char* error,
                              size_t error_capacity);
void states_refresh_slot(int slot);
void states_save_slot();
void states_load_slot();
// The save key and button: an occupied slot asks "Press again to overwrite"
// first and is written on a second press within the overwrite window.
void states_request_save();
int states_selected_slot();
void states_select_slot(int slot);
bool states_slot_exists(int slot);
bool states_slot_thumbnail_valid(int slot);
const uint32_t* states_slot_thumbnail(int slot);

// The rewind history.
void states_configure_rewind(bool enabled, int capacity, int interval);
bool states_rewind_due(int64_t frame);
// The full-size picture the next rewind capture keeps for its preview.
void states_capture_rewind_picture(const uint32_t* pixels, int width, int height);
void states_capture_rewind(int64_t frame);
void states_clear_rewind();
void states_resume_rewind();
size_t states_rewind_count();
size_t states_rewind_bytes();  // images and pictures the history holds
int64_t states_rewind_frame(size_t index);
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
