// The game window's side of the launcher hand-off: its settings out to the
// launcher's record and back with clamps, the descriptor that tells the
// launcher about this program, and the disk-system BIOS check it offers.
#pragma once

#include "launcher/model/launch_descriptor.h"
#include "runtime/game_hooks.h"
#include "runtime/launcher_mod_provider.h"
#include "settings/window_settings.h"

// What the bridge knows of the disk-system BIOS: the --fds-bios path
// (empty without it) and the config path its [FDS] Bios comes from.
struct BridgeBiosRecord {
    char cli_path[1024];
    char config_path[1024];
    uint32_t expected_crc;
};

enum BridgeResult : int { bridge_play = 0, bridge_closed = 1, bridge_failed = 2 };

// Runs the launcher; on play with a chosen path, *rom_path points at it.
int bridge_run_launcher(WindowSettings& settings, const char* config_path, const GameHooks* hooks,
                        const char** rom_path, bool disk_program, const BridgeBiosRecord* bios,
                        const PlinthLauncherCModProvider* mod_catalog);
// The assist rows: the shortcuts in order (without the disk shortcut for a
// cartridge program), then player 1's game buttons L and R up to 8 rows.
// Each row is a shortcut index (0..6) or 100 + game button (0 L, 1 R).
int bridge_assist_rows(bool disk_program, int rows[launcher_assist_slots]);
void bridge_settings_to_launcher(const WindowSettings& settings, LauncherSettings& out, const int* rows, int count);
void bridge_settings_from_launcher(const LauncherSettings& in, WindowSettings& settings, const int* rows, int count);
int bridge_validate_fds_bios(void* record, const char* bios_path, const char* content_path, BiosStatusInfo* out);
bool bridge_text_is_nes(const char* text);
