// The game module's settings: the stored copy (what config.ini holds) and
// the active copy (what this run uses). A menu change or a config.ini line
// changes both; a command-line option only the active copy, so it lasts for
// the run and is never saved.
#pragma once

#include <cstdint>
#include <cstdio>

struct GameSettings {
    int32_t overscan[4];  // top, bottom, left, right: 0..64 each
    int32_t smooth;       // 0 off, 1 calm, 2 calmer, 3 slowest
    int32_t smooth_margin;  // 1..12 px
    int32_t no_sprite_limit;
    int32_t sprite_order;  // 0 the game's order, 1 lower on screen in front
    int32_t flash_soften;  // 0 as the game, 1 soft, 2 none, 3 slow pulse, 4 steady glow
    int32_t flash_colour;  // 0 the game's white, 1..5 tints
    int32_t char_glide;    // 0 off, 1 smooth, 2 low lag
    int32_t present_rate;  // pictures per second; 0 = one per emulated frame
    int32_t present_scale;  // 1..6
    int32_t period_minutes;  // 5, 10, 15 or 20
    int32_t wide;            // 0..128 extra native px each side
};

struct ActiveSettings : GameSettings {
    int32_t scroll_line;  // 1..238, only set by "--scroll-line"
};

extern GameSettings vek_stored;
extern ActiveSettings vek_active;

// Both copies back to the built-in defaults (start of a process, tests).
void vek_settings_reset();

struct RuntimeMenuItem;
struct RuntimeMenuItemOps;
const RuntimeMenuItem* vek_menu_items();
uint64_t vek_menu_item_count();
const RuntimeMenuItemOps* vek_menu_item_ops();

bool vek_settings_get(const RuntimeMenuItem* item, int32_t* value);
bool vek_settings_set(const RuntimeMenuItem* item, int32_t value);
bool vek_settings_enabled(const RuntimeMenuItem* item);

void vek_config_read(uint64_t user, const char* key, const char* value);
void vek_config_write(uint64_t user, FILE* file);
