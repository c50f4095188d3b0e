// The shell's services the pages still take from here (pages_shell.h):
// pictures come from an injected loader, the dashboard hints are set by
// hand, and picker requests are caught and queued instead of run.
#include "launcher/pages/shell_stand_in.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "launcher/pages/audio_section.h"
#include "launcher/pages/display_section.h"
#include "launcher/pages/game_panel.h"
#include "launcher/pages/pak_cards.h"
#include "launcher/pages/solar_section.h"
#include "launcher/pages/system_section.h"

namespace {

struct StandIn {
    std::vector<PickerRequest> picker_requests;
    PickerRequest builtin_request;
    bool builtin_open = false;
    PuiPageTextures textures{};
    ShellTextureLoader loader = nullptr;
    std::vector<uint32_t> freed;
    float dashboard_height = 720.0f;
    bool side_column = false;
    bool large_card = false;
    LauncherTheme theme{};
    // A folder holding an executable stand-in for zenity, put on PATH while
    // a desktop picker is to be "installed"; the requests never run it.
    std::string picker_folder;
    std::string empty_folder;
};

void catch_request(PickerRequest&& request, bool builtin);

StandIn& stand_in() {
    static StandIn state = [] {
        StandIn made;
        picker_set_request_catcher(catch_request);
        const std::filesystem::path base =
            std::filesystem::temp_directory_path() / ("shell_stand_in_" + std::to_string(getpid()));
        made.picker_folder = (base / "with_picker").string();
        made.empty_folder = (base / "without_picker").string();
        std::filesystem::create_directories(made.picker_folder);
        std::filesystem::create_directories(made.empty_folder);
        const std::string zenity = made.picker_folder + "/zenity";
        if (FILE* file = std::fopen(zenity.c_str(), "w")) {
            std::fputs("#!/bin/sh\nexit 1\n", file);
            std::fclose(file);
        }
        chmod(zenity.c_str(), 0755);
        setenv("PATH", made.picker_folder.c_str(), 1);
        // Trivially destructible, so still there when the exit handler runs.
        static char made_folder[512];
        std::snprintf(made_folder, sizeof made_folder, "%s", base.c_str());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made_folder, ignored);
        });
        return made;
    }();
    return state;
}

void catch_request(PickerRequest&& request, bool builtin) {
    if (builtin) {
        stand_in().builtin_request = std::move(request);
        stand_in().builtin_open = true;
    } else {
        stand_in().picker_requests.push_back(std::move(request));
    }
}

// The rows of the shell's section table that draw these pages.
const LauncherSection page_section_rows[] = {
    {"game", 0, 0, nullptr, draw_game_section},
    {"tpak", 0, 1, tpak_section_visible, draw_tpak_section},
    {"video", 1, 0, nullptr, draw_video_section},
    {"audio", 1, 1, nullptr, draw_audio_section},
    {"system", 1, 1, system_section_visible, draw_system_section},
    {"solar", 1, 1, solar_section_visible, draw_solar_section},
};

}  // namespace

std::vector<PickerRequest>& shell_stand_in_picker_requests() { return stand_in().picker_requests; }
PickerRequest& shell_stand_in_builtin_request() { return stand_in().builtin_request; }
bool& shell_stand_in_builtin_open() { return stand_in().builtin_open; }
PuiPageTextures& shell_stand_in_textures() { return stand_in().textures; }
void shell_stand_in_set_texture_loader(ShellTextureLoader loader) { stand_in().loader = loader; }
std::vector<uint32_t>& shell_stand_in_freed_textures() { return stand_in().freed; }
void shell_stand_in_set_native_picker(bool available) {
    setenv("PATH", (available ? stand_in().picker_folder : stand_in().empty_folder).c_str(), 1);
}
void shell_stand_in_set_dashboard(float height, bool side_column) {
    stand_in().dashboard_height = height;
    stand_in().side_column = side_column;
}
void shell_stand_in_set_theme(const LauncherTheme& theme) {
    stand_in().theme = theme;
    pui_set_current_theme(&stand_in().theme);
}

const PuiPageTextures& pui_page_textures() { return stand_in().textures; }

PuiTexture pui_load_texture(const char* path) {
    return stand_in().loader ? stand_in().loader(path) : PuiTexture{};
}

void pui_free_texture(PuiTexture* texture) {
    if (!texture || texture->id == 0) return;
    stand_in().freed.push_back(texture->id);
    texture->id = 0;
}

float launcher_dashboard_height() { return stand_in().dashboard_height; }
bool launcher_game_in_side_column() { return stand_in().side_column; }
bool launcher_large_card() { return stand_in().large_card; }

const LauncherSection* find_console_section(const char* const* section_ids, const char* id,
                                            const LauncherModel* model) {
    if (!section_ids || !id) return nullptr;
    bool listed = false;
    for (const char* const* entry = section_ids; *entry; ++entry)
        if (std::strcmp(*entry, id) == 0) listed = true;
    if (!listed) return nullptr;
    for (const LauncherSection& row : page_section_rows)
        if (std::strcmp(row.id, id) == 0) return !row.visible || row.visible(model) ? &row : nullptr;
    return nullptr;
}
