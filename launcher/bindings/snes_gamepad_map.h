// The SNES profile's gamepad bindings, kept in the host's config.ini: each
// player's button list in [GamepadMap] and one [Controller.<guid>] section
// per known controller, which follows the controller from player to player.
#pragma once

#include <cstdint>

struct LauncherModel;
struct PuiGamepadInfo;

using SnesControlItems = char[12][48];

// The defaults, then the player's [GamepadMap] list over them.
void binds_read_snes_controls(int player_index, SnesControlItems items);
void binds_write_snes_controls(int player_index, const SnesControlItems items);
void binds_reset_snes_controls(int player_index);
void binds_set_snes_pad_binding(LauncherModel* model, int player_index, int action, int32_t kind, int32_t code,
                                int32_t direction);
// 1 when [Controller.<guid>] holds a non-empty value for key.
int binds_read_controller_value(const char* guid, const char* key, char* out, int size);
void binds_snes_token_label(const char* token, char out[32]);
void binds_save_snes_controller_profile(LauncherModel* model, int player);
void binds_rename_snes_controller(LauncherModel* model, int player, const char* name);
void binds_forget_snes_controller(LauncherModel* model, int player);
void binds_apply_snes_controller_profile(LauncherModel* model, int player);
int binds_snes_has_controller_profile(LauncherModel* model, int player);
void binds_assign_snes_gamepads(LauncherModel* model, const PuiGamepadInfo* pads, int count);
// The player's pad labels in SNES action order (the front's refresh).
void binds_refresh_snes_pad_labels(LauncherModel* model, int player_index);
