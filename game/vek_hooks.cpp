/*
 * Fills the one hooks record through which the runtime reaches this module: its callbacks, menu
 * items and options. The record is built once, during static initialisation, so the menu and
 * option getters called there must not depend on globals of other files that are themselves set up
 * at run time.
 */
#include "game/vek_hooks.h"

#include "game/vek_compose.h"
#include "game/vek_frame_end.h"
#include "game/vek_layers.h"
#include "game/vek_lifecycle.h"
#include "game/vek_options.h"
#include "game/vek_settings.h"

namespace {

GameHooks make_record() {
    // A slot not assigned below keeps its empty value.
    GameHooks hooks = {};
    hooks.get_picture = vek_get_picture;
    hooks.menu_items = vek_menu_items();
    hooks.menu_item_count = vek_menu_item_count();
    hooks.menu_item_ops = vek_menu_item_ops();
    hooks.config_read = vek_config_read;
    hooks.config_write = vek_config_write;
    hooks.start = vek_on_start;
    hooks.pre_frame = vek_period_patch;
    hooks.frame_end = vek_frame_end;
    hooks.options = vek_options();
    hooks.option_count = vek_option_count();
    hooks.apply_option = vek_apply_option;
    hooks.state_loaded = vek_on_state_loaded;
    hooks.set_subframe_phase = vek_set_subframe_phase;
    // The picture providers read only what the frame end prepared.
    hooks.inbetween_pictures = 1;
    hooks.get_layers = vek_get_layers;
    return hooks;
}

GameHooks record = make_record();

}  // namespace

GameHooks* vek_module_hooks() { return &record; }
void vek_set_present_rate_slot(uint32_t rate) { record.present_rate = rate; }
