// Accessory editors of other consoles' dashboards: a PlayStation
// memory-card slot row and the Transfer Pak cards of N64 controller ports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/model/launcher_model.h"
#include "ui_kit/launcher_theme.h"

// How the Transfer Pak cards read the 152 bytes a host's
// describe_pak_cartridge writes for a port (PakCartInfo).
struct PakCartridgeDescription {
    int32_t valid;
    char title[64];
    char save_description[64];  // what the battery save holds
    char id[16];                // the cartridge's ID text
    int32_t colour;             // 1 red, 2 blue, 3 yellow, 4 green; else none
};
static_assert(offsetof(PakCartridgeDescription, title) == 4);
static_assert(offsetof(PakCartridgeDescription, save_description) == 68);
static_assert(offsetof(PakCartridgeDescription, id) == 132);
static_assert(offsetof(PakCartridgeDescription, colour) == 148);
static_assert(sizeof(PakCartridgeDescription) == sizeof(PakCartInfo));

// The port's description; zeroed unless the host's answer was stored.
PakCartridgeDescription pak_cartridge_description(const LauncherModel* model, int port);

void draw_memcard_slot(LauncherModel* model, const LauncherTheme& theme, int slot);
bool tpak_section_visible(const LauncherModel* model);
void draw_tpak_section(LauncherModel* model, const LauncherTheme& theme);
void draw_player_pak_card(LauncherModel* model, const LauncherTheme& theme, int port, float width);
void pak_body_transfer(LauncherModel* model, const LauncherTheme& theme, int port);
