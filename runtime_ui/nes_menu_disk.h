// The NES menu's Disk Drive rows, built only for a disk image: the side in
// the drive, the one-button swap, eject / insert, and the two automatic
// disk features (auto swap, fast load) as config.ini [FDS] keeps them.
// Every drive change goes through the runtime's drive control, so the menu
// logs and saves the disk as the disk button and the QA server do.
#pragma once

#include <cstdint>

#include "settings/menu_item.h"
#include "runtime_ui/window_ui_host.h"

// Appends the rows in their order through add; the side choice covers the
// loaded image's sides (16 at most). host must outlive the rows.
void nes_menu_disk_build(const WindowUiHost* host, void (*add)(const RuntimeMenuItem&));
// Rewrites the drive status, the eject label and the feature help texts.
void nes_menu_disk_update_texts();

// True for the rows' keys ("cyc.disk.", "cyc.hle.").
bool nes_menu_disk_owns(const char* key);
int nes_menu_disk_get(const RuntimeMenuItem* item, int32_t* value);
int nes_menu_disk_set(const RuntimeMenuItem* item, int32_t value);
int nes_menu_disk_activate(const RuntimeMenuItem* item);
int nes_menu_disk_enabled(const RuntimeMenuItem* item);
