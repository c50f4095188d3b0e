// The rules the launcher asks before PLAY, the mods, netplay or the end of
// the setup wizard, the texts it shows when one refuses, and the choice of
// a BIOS file (asked of the host, possibly parked behind "Switch BIOS?").
// Predicates answer 0 for a null model.
#pragma once

#include "launcher/model/launcher_model.h"

int launcher_model_bios_section_visible(const LauncherModel* model);
int launcher_model_bios_missing(const LauncherModel* model);
int launcher_model_bios_blocks_play(const LauncherModel* model);
void launcher_model_open_bios_not_ready(LauncherModel* model);
void launcher_model_close_bios_not_ready(LauncherModel* model);
void launcher_model_bios_not_ready_use_openbios(LauncherModel* model);
int launcher_model_build_ready(const LauncherModel* model);
int launcher_model_bios_needs_build(const LauncherModel* model);
int launcher_model_can_prepare_bios(const LauncherModel* model);
const char* launcher_model_get_prepare_bios_title(const LauncherModel* model);
const char* launcher_model_get_prepare_bios_text(const LauncherModel* model);
const char* launcher_model_get_prepare_bios_button(const LauncherModel* model);
// Null, or why "Generate & rebuild" cannot run.
const char* launcher_model_generate_refusal(const LauncherModel* model);
int launcher_model_can_generate(const LauncherModel* model);
int launcher_model_setup_can_continue(const LauncherModel* model);
void launcher_model_finish_setup(LauncherModel* model);
int launcher_model_can_open_mods(const LauncherModel* model);
int launcher_model_can_play(const LauncherModel* model);
int launcher_model_can_netplay(const LauncherModel* model);
void launcher_model_set_bios_path(LauncherModel* model, const char* path);
void launcher_model_set_bios_path_unchecked(LauncherModel* model, const char* path);
void launcher_model_cancel_bios_switch(LauncherModel* model);
// The sentence for a netplay start error code; null for an unknown code.
const char* netplay_start_error_text(const char* code, int host_relay);

// A file is selected, its path is not empty and its size was read.
bool launcher_model_selection_readable(const LauncherModel* model);
