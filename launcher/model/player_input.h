// Each player's input (none, keyboard, a gamepad), controller types,
// deadzones, mouse and gyro options, the Zapper switches, and the binding
// capture the controller page drives: a begin operation starts it, the
// page hands the captured code to a store operation and ends or advances.
#pragma once

#include "launcher/model/launcher_model.h"

void launcher_model_set_player_source(LauncherModel* model, int player, int source, int device, const char* name,
                                      const char* guid);
void launcher_model_cycle_player_source(LauncherModel* model, int player);
const char* launcher_model_get_player_source_label(const LauncherModel* model, int player);
void launcher_model_set_port_type(LauncherModel* model, int port, int type);
int launcher_model_port_button_count(const LauncherModel* model, int port);
void launcher_model_set_player_deadzone(LauncherModel* model, int player, int percent);
void launcher_model_adjust_player_deadzone(LauncherModel* model, int player, int delta);
void launcher_model_set_keyboard_mouse(LauncherModel* model, int on);
void launcher_model_set_mouse_sensitivity(LauncherModel* model, float value);
void launcher_model_toggle_mouse_invert_x(LauncherModel* model);
void launcher_model_toggle_mouse_invert_y(LauncherModel* model);
void launcher_model_set_mouse_button(LauncherModel* model, int button, int binding);
void launcher_model_set_gyro_sensitivity(LauncherModel* model, float value);
void launcher_model_toggle_zapper_mouse(LauncherModel* model);
void launcher_model_toggle_zapper_crosshair(LauncherModel* model);
void launcher_model_toggle_skip_launcher(LauncherModel* model);
void launcher_model_confirm_skip_launcher(LauncherModel* model);
void launcher_model_cancel_skip_launcher(LauncherModel* model);

void launcher_model_begin_key_capture(LauncherModel* model, int button);
void launcher_model_begin_key_capture_slot(LauncherModel* model, int button, int slot);
void launcher_model_begin_pad_capture(LauncherModel* model, int button);
void launcher_model_begin_map_all(LauncherModel* model);
void launcher_model_capture_next(LauncherModel* model);
void launcher_model_begin_assist_capture(LauncherModel* model, int index, int from_pad);
void launcher_model_store_captured_key(LauncherModel* model, int code);
void launcher_model_store_captured_pad(LauncherModel* model, int code);
int launcher_model_pad_chord_code(const LauncherModel* model, int binding, int button);
void launcher_model_reset_player_bindings(LauncherModel* model, int player);
void launcher_model_reset_assist_binds(LauncherModel* model);
void launcher_model_cancel_capture(LauncherModel* model);
void launcher_model_begin_hotkey_capture(LauncherModel* model, int index);
void launcher_model_end_hotkey_capture(LauncherModel* model);
void launcher_model_begin_camera_capture(LauncherModel* model, int index);
void launcher_model_end_camera_capture(LauncherModel* model);

// Fixed name tables; the empty text past their ends.
const char* launcher_pad_button_label(int index);
const char* launcher_hotkey_name(int index);
const char* launcher_page_name(int index);

// The NES light-gun options written to the binding files when the host
// keeps no bindings in the settings record (the binding front provides it).
void binds_save_zapper_options(int mouse, int crosshair);
