// The binding front: the one place through which the launcher's pages read
// and change bindings. It dispatches on the console profile to that
// console's binding file or gamepad store and rewrites the model's label
// texts, which the pages draw as they stand. Players are 1..8 here.
#pragma once

#include <cstdint>

struct LauncherModel;

void binds_load(LauncherModel* model, const char* config_path, const char* bindings_path);
void binds_refresh_player_labels(LauncherModel* model, int player);
void binds_refresh_all_labels(LauncherModel* model);
void binds_refresh_camera_labels(LauncherModel* model);
// The setters answer whether the console's file took the binding: false
// for a player, action or slot out of range, another console, or a code
// the file cannot hold (the Game Boy file holds keyboard keys only).
bool binds_set_key(LauncherModel* model, int player, int action, int32_t code);
bool binds_set_key_slot(LauncherModel* model, int player, int action, int slot, int32_t code);
// kind 1 a key code; kind 0 with code -1 clears the input.
bool binds_set_n64_input(LauncherModel* model, int player, int input, int slot, int32_t kind, int32_t code);
void binds_set_pad_binding(LauncherModel* model, int player, int action, int32_t kind, int32_t code,
                           int32_t direction);
void binds_reset_player(LauncherModel* model, int player);
void binds_set_camera_key(LauncherModel* model, int index, int32_t code);
void binds_reset_camera_keys(LauncherModel* model);
void binds_save_zapper_options(int mouse, int crosshair);
int binds_psx_known_pad_count();
int binds_psx_known_pad(int index, char* guid_out, int guid_size, char* name_out, int name_size);
int binds_psx_pad_name_is_custom(const char* guid);

// The gamepad store paths: input.ini beside the PlayStation bindings file,
// beside input.cfg, and beside the bindings path for the gba store.
const char* binds_psx_store_path();
const char* binds_n64_store_path();
const char* binds_gba_store_path();
