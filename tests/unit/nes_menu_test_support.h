// The NES menu tests' host: a window settings record, callbacks that count
// what the menu asked of the window, a clock the test moves, and helpers that
// find a row and drive it as the player does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime_ui/runtime_menu.h"
#include "runtime_ui/window_ui_host.h"
#include "settings/window_settings.h"

namespace nes_menu_test {

struct HostLog {
    int saves = 0;
    int applies = 0;
    int quits = 0;
    uint64_t now_ms = 1000;
    int64_t frame = 7;
};
inline HostLog host_log;
inline WindowSettings settings;

inline WindowUiHost make_host(bool disk, const GameHooks* hooks) {
    window_settings_defaults(settings);
    host_log = {};
    WindowUiHost host = {};
    host.settings = &settings;
    host.hooks = hooks;
    host.disk_program = disk;
    host.apply_settings = [] { host_log.applies += 1; };
    host.save_settings = [] { host_log.saves += 1; };
    host.quit = [] { host_log.quits += 1; };
    host.frame = [] { return host_log.frame; };
    host.clock_ms = [] { return host_log.now_ms; };
    host.title = "Icebrand";
    return host;
}

inline std::vector<std::string> keys_of(const RuntimeMenu* menu) {
    std::vector<std::string> keys;
    for (uint64_t i = 0; i < menu->config.item_count; ++i) keys.emplace_back(menu->config.items[i].key);
    return keys;
}

inline std::vector<std::string> sections_of(const RuntimeMenu* menu) {
    std::vector<std::string> sections;
    for (uint64_t i = 0; i < menu->section_count; ++i) sections.emplace_back(menu->sections[i]);
    return sections;
}

inline const RuntimeMenuItem* find(const RuntimeMenu* menu, const std::string& key) {
    for (uint64_t i = 0; i < menu->config.item_count; ++i)
        if (key == menu->config.items[i].key) return &menu->config.items[i];
    return nullptr;
}

// Puts the cursor on the row of key in its section and adjusts it.
inline void adjust(RuntimeMenu* menu, const std::string& key, int direction, int accept) {
    runtime_menu_open(menu);
    for (uint64_t s = 0; s < menu->section_count; ++s) {
        runtime_menu_enter_section(menu, s);
        for (uint64_t r = 0; r < runtime_menu_section_row_count(menu); ++r) {
            char name[64];
            const RuntimeMenuItem* item = runtime_menu_row(menu, r, name, sizeof name);
            if (item && key == item->key) {
                menu->cursor = r;
                runtime_menu_adjust(menu, direction, accept, 0);
                return;
            }
        }
    }
    ADD_FAILURE() << "no row " << key;
}

// The row's value as the menu shows it ("Disk 1 Side B", "On", "?").
inline std::string value_text(const RuntimeMenu* menu, const std::string& key) {
    char text[96];
    runtime_menu_value_text(menu, find(menu, key), text);
    return text;
}

}  // namespace nes_menu_test
