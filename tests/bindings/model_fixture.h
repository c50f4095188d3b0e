// A zeroed launcher model on a console profile of the tests' own, for the
// binding front, the capture and the pages.
#pragma once

#include "launcher/bindings/binds_paths.h"
#include "launcher/model/launcher_model.h"

#include <cstring>
#include <memory>
#include <string>

// Returns a profile in static storage, so the pointer stays valid, or null for an unknown id.
// Consoles other than nes take the first entries of one shared list: gb gets 8, ending at Square,
// and not its real button names.
inline const ConsoleProfile* test_profile(const char* id) {
    static const ConsoleButton nes_buttons[] = {{"Up", 0, 0}, {"Down", 1, 0}, {"Left", 2, 0}, {"Right", 3, 0},
                                                {"A", 4, 0},  {"B", 5, 0},    {"Start", 6, 0}, {"Select", 7, 0}};
    static ConsoleButton many[24];
    static const char* const names[24] = {"Up",     "Down",   "Left",   "Right",   "Triangle", "Circle",
                                          "Cross",  "Square", "L1",     "L2",      "R1",       "R2",
                                          "L3",     "R3",     "Start",  "Select",  "LS Up",    "LS Down",
                                          "LS Left", "LS Right", "RS Up", "RS Down", "RS Left", "RS Right"};
    for (int i = 0; i < 24; ++i) many[i] = {names[i], i, 0};
    static ConsoleProfile profiles[5];
    static const char* const ids[5] = {"nes", "psx", "gb", "n64", "snes"};
    static const int counts[5] = {8, 24, 8, 18, 12};
    for (int i = 0; i < 5; ++i) {
        if (std::strcmp(id, ids[i]) != 0) continue;
        // Each request clears the entry, dropping changes from earlier tests. Two fixtures for the
        // same console therefore share one profile.
        profiles[i] = ConsoleProfile{};
        profiles[i].id = ids[i];
        profiles[i].buttons = i == 0 ? nes_buttons : many;
        profiles[i].button_count = counts[i];
        return &profiles[i];
    }
    return nullptr;
}

// Owns a model whose fields are zero except for those set in the constructor. The raw pointer is
// taken from the owner, so the owner must stay declared first.
struct ModelFixture {
    std::unique_ptr<LauncherModel> owner = std::make_unique<LauncherModel>();
    LauncherModel* model = owner.get();

    explicit ModelFixture(const char* console, bool settings_record) {
        std::memset(model, 0, sizeof *model);
        model->profile = test_profile(console);
        model->host_input_in_settings = settings_record;
        model->max_players = 2;
        // Zero would make binding 0 the chord slot: button 0 would then encode as 1001 instead of
        // 1.
        model->chord_slot = -1;
        model->settings.zapper_mouse = model->settings.zapper_crosshair = 1;
    }
    // The paths binds_load kept point into the test's own texts.
    ~ModelFixture() { binds_config_path = binds_file_path = nullptr; }
};
