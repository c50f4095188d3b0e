/*
 * Draws the launcher's pages for several consoles while the mod provider is missing, empty or
 * refusing, to show that drawing survives it. There are no expected values: the test passes when
 * each frame runs to its end. For each profile a host is set up and its model built, then each
 * provider is put into that model and drawn for two frames.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "fake_mods.h"
#include "launcher/pages/audio_section.h"
#include "launcher/pages/display_section.h"
#include "launcher/pages/game_panel.h"
#include "launcher/pages/mod_pages.h"
#include "launcher/pages/pak_cards.h"
#include "launcher/pages/save_rows.h"
#include "launcher/pages/settings_rows.h"
#include "launcher/pages/setup_wizard.h"
#include "shell_stand_in.h"
#include "launcher/pages/solar_section.h"
#include "launcher/pages/system_section.h"
#include "page_frame.h"
#include "page_host.h"

namespace {

// Every page, the way a frame could reach it.
void draw_every_page(LauncherModel* model) {
    // The sections are called whatever the console is, so each one has to decide for itself
    // whether it has anything to draw.
    const LauncherTheme& theme = pui_current_theme();
    draw_game_section(model, theme);
    draw_settings_page(model, theme);
    draw_video_section(model, theme);
    draw_audio_section(model, theme);
    draw_system_section(model, theme);
    draw_solar_section(model, theme);
    draw_tpak_section(model, theme);
    draw_memcard_slot(model, theme, 0);
    draw_memcard_slot(model, theme, 1);
    draw_save_row(model, theme);
    draw_rom_patch(model, theme);
    draw_setup_wizard_modal(model, theme);
    draw_mod_features(model, theme);
    draw_mod_packages(model, theme);
    draw_quick_mods(model);
}

// Every slot of a provider table set to a function that refuses.
PlinthLauncherCModProvider refusing_provider() {
    PlinthLauncherCModProvider p{};
    // The counts are above zero on purpose: with a count of 0 a page would skip its loop and never
    // meet a failing get. The get functions return 0 and leave the record untouched, so a page
    // must not use the record after a 0.
    p.package_count = [](void*) { return 2; };
    p.package_get = [](void*, int, ModPackageRecord*) { return 0; };
    p.package_option_get = [](void*, const char*, int, PlinthLauncherCModOption*) { return 0; };
    p.version_count = [](void*, const char*) { return 3; };
    p.version_get = [](void*, const char*, int, ModPackageVersion*) { return 0; };
    // A refusal can come without a reason, so the pages need a text of their own for a null one.
    p.last_error = [](void*) -> const char* { return nullptr; };
    p.feature_count = [](void*) { return 3; };
    p.feature_get = [](void*, int, ModFeatureRecord*) { return 0; };
    p.feature_option_get = [](void*, const char*, const char*, int, PlinthLauncherCModOption*) { return 0; };
    p.set_feature_enabled = [](void*, const char*, const char*, int) { return 0; };
    p.set_feature_option = [](void*, const char*, const char*, const char*, const char*) { return 0; };
    p.validation_count = [](void*, const char*, const char*) { return 2; };
    p.validation_get = [](void*, const char*, const char*, int, ModValidationRecord*) { return 0; };
    p.resource_count = [](void*, const char*, const char*, int) { return 2; };
    p.resource_get = [](void*, const char*, const char*, int, PlinthLauncherCModResource*) { return 0; };
    p.resource_set = [](void*, const char*, const char*, const char*, const char*) { return 0; };
    return p;
}

struct Profile {
    const char* system_name;
    const char* content;
};

}  // namespace

TEST(NoServices, EveryPageDrawsForEveryConsoleWithoutServicesOrWithRefusingOnes) {
    const Profile profiles[] = {
        {"NINTENDO ENTERTAINMENT SYSTEM", "game.nes"}, {"PLAYSTATION", "game.cue"}, {"GAME BOY ADVANCE", "game.gba"},
        {"NINTENDO 64", "game.z64"},                   {"SUPER NINTENDO", "game.sfc"}, {nullptr, ""},
    };
    // A table whose function slots are null is a different case from no table at all: a page has
    // to check the pointer and also the slot before a call.
    const PlinthLauncherCModProvider empty{};
    const PlinthLauncherCModProvider refusing = refusing_provider();
    // This table comes from the fake provider with no features added.
    FakeMods none;
    for (const Profile& profile : profiles) {
        PageHost host("no_services");
        // The descriptor is filled in before build(), with the optional sections switched on so
        // that their drawing code has something to do.
        host.descriptor.system_name = profile.system_name;
        host.descriptor.jobs_enabled = 1;
        host.descriptor.force_setup = 1;
        host.descriptor.needs_bios = 1;
        host.descriptor.solar_sensor = 1;
        host.descriptor.tpak_section_offered = 1;
        host.descriptor.pak_count = 4;
        host.descriptor.max_players = 4;
        host.descriptor.rom_patch_supported = 1;
        host.descriptor.save_path = "game.sav";
        host.descriptor.identity_text_path = "identity.txt";
        host.settings.tpak_state[0] = 1;
        // The last profile has no content name; no file is created for it and build() gets an
        // empty path.
        const std::string content = profile.content[0] ? host.folder.file(profile.content).string() : "";
        host.build(content);
        const PlinthLauncherCModProvider* providers[] = {nullptr, &empty, &refusing, &none.table};
        for (const PlinthLauncherCModProvider* provider : providers) {
            host.model->mod_provider = provider;
            // A new frame object brings a new ImGui context, so no widget state passes from one
            // provider to the next. The second run meets what the first one left in the model and
            // in ImGui.
            PageFrame frame;
            frame.run([&] { draw_every_page(host.model.get()); });
            frame.run([&] { draw_every_page(host.model.get()); });
        }
    }
}
