// PlayStation and N64 controllers per player: the PlayStation players'
// pads kept assigned every frame and committed at Play, and the controller
// page's load, rename, save and forget for both stores.
#pragma once

#include <cstddef>

struct LauncherModel;
struct PuiGamepadInfo;

// "Controller …" and the GUID's last 8 characters, "Controller <guid>" for
// a shorter one, "Controller" without one.
void binds_default_pad_name(const char* guid, char* out, size_t size);
void binds_sync_psx_gamepads(LauncherModel* model, const PuiGamepadInfo* pads, int count);
void binds_commit_psx_gamepads(LauncherModel* model, const PuiGamepadInfo* pads, int count);
void binds_default_psx_pad_names(LauncherModel* model);
void binds_load_psx_controller(LauncherModel* model, int player_index);
void binds_rename_psx_controller(LauncherModel* model, int player, const char* name);
void binds_rename_n64_controller(LauncherModel* model, int player, const char* name);
void binds_save_psx_controller(LauncherModel* model, int player);
void binds_save_n64_controller(LauncherModel* model, int player);
void binds_forget_psx_controller(LauncherModel* model, int player);
void binds_forget_n64_controller(LauncherModel* model, int player);
void binds_save_psx_keys(LauncherModel* model, int player);
