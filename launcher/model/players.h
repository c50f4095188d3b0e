// Players, controller ports, the PlayStation multitap, Transfer Paks,
// memory-card slots, the solar sensor and the player identity code a game
// keeps in its save file. Inert in this program (the host offers none of
// them) except the pak port count and the identity loader at start.
#pragma once

#include "launcher/model/launcher_model.h"

int launcher_model_player_limit(const LauncherModel* model, int online);
int launcher_model_port_count(const LauncherModel* model);
int launcher_model_multitap_available(const LauncherModel* model);
int launcher_model_get_multitap(const LauncherModel* model);
void launcher_model_toggle_multitap(LauncherModel* model);
int launcher_model_multitap_analog_available(const LauncherModel* model);
int launcher_model_get_multitap_analog(const LauncherModel* model);
void launcher_model_toggle_multitap_analog(LauncherModel* model);
int launcher_model_has_virtual_stylus(const LauncherModel* model);
int launcher_model_get_virtual_stylus(const LauncherModel* model);
void launcher_model_toggle_virtual_stylus(LauncherModel* model);

int launcher_model_pak_port_count(const LauncherModel* model);
void launcher_model_set_tpak_rom(LauncherModel* model, int port, const char* path);
void launcher_model_set_tpak_save(LauncherModel* model, int port, const char* path);
void launcher_model_clear_tpak(LauncherModel* model, int port);
int launcher_model_tpak_enabled(const LauncherModel* model, int port);
void launcher_model_toggle_tpak(LauncherModel* model, int port);
void launcher_model_refresh_pak_info(LauncherModel* model, int port);

void launcher_model_set_memcard_path(LauncherModel* model, int slot, const char* path);
void launcher_model_create_memcard(LauncherModel* model, int slot, const char* path);
uint16_t launcher_model_memcard_block_mask(LauncherModel* model, int slot);
int launcher_model_clamp_card_slots(const LauncherModel* model, int count);
void launcher_model_toggle_memcard_slot(LauncherModel* model, int slot);

void launcher_model_set_solar_postal_code(LauncherModel* model, const char* text);
void launcher_model_set_solar_country(LauncherModel* model, const char* text);
void launcher_model_set_solar_fixed(LauncherModel* model, int fixed);
void launcher_model_set_solar_level(LauncherModel* model, int level);
void launcher_model_set_solar_full_sun(LauncherModel* model, int irradiance);

// The identity code from the save file's block, else the text file.
void launcher_model_load_identity(LauncherModel* model);
// Twelve digits 1..8 (blanks and '-' ignored) into the save file's block,
// or "%s\n" into the text file; then reloads.
void launcher_model_save_identity(LauncherModel* model, const char* text);
