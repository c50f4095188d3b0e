/*
 * Runs the launcher window before the game and carries the settings both ways. bridge_run_launcher
 * turns the window's settings and the defaults into launcher form, fills a descriptor, opens the
 * window, then writes the edited values back and reports play, closed or failed. The descriptor
 * holds mostly pointers into one static store, which must keep its contents while the launcher
 * runs. A single table of rows serves both conversions, so each assist slot goes back to the
 * binding it came from.
 */
#include "window/launch_bridge.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "launcher/shell/launcher_entry.h"
#include "runtime/build_identity.h"
#include "runtime/diagnostics_log.h"
#include "runtime/disk_image_detect.h"
#include "runtime/fds_bios.h"

namespace {

// Rows below this are indexes into BindingSet::shortcut; 100 and 101 are the first player's two
// extra game buttons.
constexpr int game_row = 100;
// Launcher slots Up, Down, Left, Right, A, B, Start, Select as indexes of
// the window's NES buttons (A B Select Start Up Down Left Right).
constexpr int nes_of_slot[8] = {4, 5, 6, 7, 0, 1, 3, 2};

// Static because the descriptor points into it, and because the chosen path in selected is still
// used after bridge_run_launcher returns.
struct BridgeStore {
    LaunchDescriptor descriptor;
    LauncherSettings host;
    LauncherSettings defaults;
    char title[256];
    char rom_cfg_path[1100];
    BridgeBiosRecord bios;
    // A list with one entry, because the descriptor takes an array of digests and a count.
    uint8_t builtfrom[1][32];
    const char* assist_names[launcher_assist_slots];
    // Holds the composed names, since assist_names only stores pointers.
    char game_row_names[2][96];
    int32_t assist_keys[launcher_assist_slots];
    int32_t assist_pads[launcher_assist_slots];
    char selected[1024];
};

BridgeStore store;

const char* const disk_patterns[] = {"*.fds", "*.qd"};
const char* const bios_patterns[] = {"*.rom", "*.bin", "*.*"};

// Takes the size from the array itself. Text that is too long is cut and still terminated; null
// becomes an empty string.
template <size_t N>
void copy_text(char (&out)[N], const char* text) {
    std::snprintf(out, N, "%s", text ? text : "");
}

int zero_one(int32_t value) { return value ? 1 : 0; }

// The row must come from bridge_assist_rows; nothing is range-checked here.
BindingPair& row_pair(BindingSet& set, int row) {
    return row >= game_row ? set.game[0][row - game_row] : set.shortcut[row];
}
const BindingPair& row_pair(const BindingSet& set, int row) {
    return row >= game_row ? set.game[0][row - game_row] : set.shortcut[row];
}

// The title the launcher shows: the build's game title, its program name,
// the ROM's file name without folder and extension, or "NES".
void choose_title(const char* rom_path) {
    const BuildIdentity& identity = runtime_build_identity();
    if (identity.game_title && *identity.game_title) return copy_text(store.title, identity.game_title);
    if (identity.program_name && *identity.program_name) return copy_text(store.title, identity.program_name);
    if (rom_path && *rom_path) {
        const char* name = std::strrchr(rom_path, '/');
        name = name ? name + 1 : rom_path;
        const char* dot = std::strrchr(name, '.');
        // Only the last extension goes: "/roms/Game.v1.nes" becomes "Game.v1". A name without a
        // dot is used whole.
        std::snprintf(store.title, sizeof store.title, "%.*s", int(dot ? dot - name : int(std::strlen(name))), name);
        return;
    }
    copy_text(store.title, "NES");
}

void rom_cfg_beside(const char* config_path) {
    const char* path = config_path && *config_path ? config_path : "config.ini";
    const char* slash = std::strrchr(path, '/');
    // The slash is counted in: "cfg/config.ini" gives 4 and so "cfg/rom.cfg". Without a slash the
    // precision is 0, which prints just "rom.cfg".
    const int folder = slash ? int(slash - path) + 1 : 0;
    std::snprintf(store.rom_cfg_path, sizeof store.rom_cfg_path, "%.*srom.cfg", folder, path);
}

// The build's SHA-256 as 32 bytes; false unless all 64 digits are hex.
bool parse_builtfrom(const char* hex, uint8_t (&out)[32]) {
    // The exact length is checked first, so the loops below cannot read past the end of the text.
    if (!hex || std::strlen(hex) != 64) return false;
    for (int i = 0; i < 32; ++i) {
        unsigned value = 0;
        for (int d = 0; d < 2; ++d) {
            const char c = char(std::tolower(static_cast<unsigned char>(hex[i * 2 + d])));
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
            // The first digit is the high one: "a7" gives 10 x 16 + 7 = 167. The letter branch
            // relies on the lowering above.
            value = value * 16 + unsigned(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        out[i] = uint8_t(value);
    }
    return true;
}

void fill_assist_tables(const BindingProfile* profile, const int* rows, int count) {
    // Built from the window defaults and the game's profile, not from the user's settings, so the
    // launcher is given the default bindings even when the user has changed them.
    WindowSettings defaults;
    window_settings_defaults(defaults);
    bindings_apply_profile(defaults.bindings, profile);
    for (int r = 0; r < count; ++r) {
        const int row = rows[r];
        if (row >= game_row) {
            const int button = row - game_row;
            // Button 0 takes the profile's label_l and button 1 its label_r; a missing or empty
            // label falls back to "Game L" or "Game R".
            const char* label = profile ? (button == 0 ? profile->label_l : profile->label_r) : nullptr;
            std::snprintf(store.game_row_names[button], sizeof store.game_row_names[button], "Player %d: %s", 1,
                          label && *label ? label : (button == 0 ? "Game L" : "Game R"));
            store.assist_names[r] = store.game_row_names[button];
        } else {
            store.assist_names[r] = config_shortcut_label(row);
        }
        store.assist_keys[r] = row_pair(defaults.bindings, row).key;
        store.assist_pads[r] = row_pair(defaults.bindings, row).pad;
    }
}

void fill_descriptor(const char* config_path, bool disk_program, const BridgeBiosRecord* bios,
                     const PlinthLauncherCModProvider* mod_catalog, int count) {
    LaunchDescriptor& d = store.descriptor;
    // Clears what an earlier run set, because the disk, BIOS and digest fields below are filled
    // only in some cases.
    d = LaunchDescriptor{};
    d.title = store.title;
    d.max_players = 2;
    d.system_name = "NINTENDO ENTERTAINMENT SYSTEM";
    d.platform_id = "nes";
    // Stored as a pointer, like mod_catalog, so both must outlive the launcher window.
    d.config_path = config_path;
    d.content_noun = "ROM";
    d.integer_scaling_offered = 1;
    d.rom_cfg_path = store.rom_cfg_path;
    d.mod_catalog = mod_catalog;
    d.rewind_offered = 1;
    d.vsync_offered = 1;
    d.host_input_in_settings = 1;
    d.defaults = &store.defaults;
    d.assist_names = store.assist_names;
    d.assist_default_keys = store.assist_keys;
    d.assist_default_pads = store.assist_pads;
    d.assist_count = count;
    // Replaces the cartridge wording set above and adds the file patterns.
    if (disk_program) {
        d.system_name = "FAMICOM DISK SYSTEM";
        d.content_noun = "Disk";
        d.content_patterns = disk_patterns;
        d.content_pattern_count = 2;
        d.content_filter_label = "Famicom Disk System image (.fds, .qd)";
    }
    if (bios) {
        // Copied so that describe_bios_user points into the store and not at the caller's record.
        store.bios = *bios;
        d.needs_bios = 1;
        d.bios_label = "FDS BIOS";
        d.bios_patterns = bios_patterns;
        d.bios_pattern_count = 3;
        d.bios_filter_label = "Famicom Disk System BIOS";
        d.describe_bios = bridge_validate_fds_bios;
        d.describe_bios_user = &store.bios;
        d.host_takes_selection = 1;
    }
    // With no valid digest the pointer stays null and the count 0. A failed parse may leave some
    // bytes written, but nothing refers to them then.
    if (parse_builtfrom(runtime_build_identity().content_sha256, store.builtfrom[0])) {
        d.builtfrom_sha256 = store.builtfrom;
        d.builtfrom_sha256_count = 1;
    }
}

}  // namespace

bool bridge_text_is_nes(const char* text) { return text && strcasecmp(text, "nes") == 0; }

int bridge_assist_rows(bool disk_program, int rows[launcher_assist_slots]) {
    int count = 0;
    // Shortcut 0 is offered only for disk programs, so a slot number is not a shortcut number: for
    // a cartridge, rows[0] is 1. There must be at least as many slots as shortcuts; the game
    // buttons take only what is left over.
    for (int s = disk_program ? 0 : 1; s < binding_shortcut_count; ++s) rows[count++] = s;
    for (int button = 0; count < launcher_assist_slots && button < 2; ++button) rows[count++] = game_row + button;
    return count;
}

// Used for the current settings and for the defaults, with the same rows, so both line up slot by
// slot.
void bridge_settings_to_launcher(const WindowSettings& s, LauncherSettings& out, const int* rows, int count) {
    out.window_scale = s.window_scale;
    out.fullscreen = s.fullscreen;
    out.integer_scaling = s.integer_scale;
    out.linear_filter = s.linear_filter;
    // The launcher's modes are not a plain flag: 1 is on and 2 is off here, and 0 is not used.
    out.vsync_mode = s.vsync ? 1 : 2;
    out.audio_enabled = s.audio_enabled;
    out.volume = s.volume;
    out.skip_launcher = s.skip_launcher;
    out.rewind_enabled = s.rewind_enabled;
    out.rewind_buffer = s.rewind_depth;
    out.rewind_interval = s.rewind_interval;
    copy_text(out.player_name, s.player_name);
    out.hd_pack_enabled = s.hd_pack_enabled;
    copy_text(out.hd_pack_folder, s.hd_pack_dir);
    copy_text(out.bios_path, s.fds_bios);
    // Off is -1, not 0, because the way back reads 0 as on.
    out.zapper_mouse = s.zapper_mouse ? 1 : -1;
    out.zapper_crosshair = s.zapper_crosshair ? 1 : -1;
    const BindingSet& b = s.bindings;
    for (int p = 0; p < 2; ++p) {
        out.player_source[p] = b.source[p];
        out.player_deadzone[p] = b.deadzone[p];
        copy_text(out.gamepad_guid[p], b.device[p]);
        for (int slot = 0; slot < 8; ++slot) {
            // The two sides order the buttons differently: slot 6, Start, reads NES button 3.
            out.key_binds[p][slot] = b.nes[p][nes_of_slot[slot]].key;
            out.pad_binds[p][slot] = b.nes[p][nes_of_slot[slot]].pad;
        }
    }
    for (int r = 0; r < count; ++r) {
        out.assist_key_binds[r] = row_pair(b, rows[r]).key;
        out.assist_pad_binds[r] = row_pair(b, rows[r]).pad;
    }
}

// Launcher values are limited to the window's ranges before they are stored. Fields not named here
// keep what the caller had in s, so pass the live settings and not a blank set.
void bridge_settings_from_launcher(const LauncherSettings& in, WindowSettings& s, const int* rows, int count) {
    s.window_scale = std::clamp(in.window_scale, 1, 8);
    s.fullscreen = std::clamp(in.fullscreen, 0, 2);
    s.integer_scale = zero_one(in.integer_scaling);
    s.linear_filter = zero_one(in.linear_filter);
    // Mode 3 also counts as on, while any other value turns vsync off. What the opposite
    // conversion writes, 1 or 2, comes back unchanged.
    s.vsync = in.vsync_mode == 1 || in.vsync_mode == 3 ? 1 : 0;
    s.audio_enabled = zero_one(in.audio_enabled);
    s.volume = std::clamp(in.volume, 0, 100);
    s.skip_launcher = zero_one(in.skip_launcher);
    s.rewind_enabled = zero_one(in.rewind_enabled);
    s.rewind_depth = std::clamp(in.rewind_buffer, 4, 240);
    s.rewind_interval = std::clamp(in.rewind_interval, 1, 60);
    copy_text(s.player_name, in.player_name);
    copy_text(s.hd_pack_dir, in.hd_pack_folder);
    copy_text(s.fds_bios, in.bios_path);
    s.hd_pack_enabled = zero_one(in.hd_pack_enabled);
    s.zapper_mouse = in.zapper_mouse >= 0 ? 1 : 0;
    s.zapper_crosshair = in.zapper_crosshair >= 0 ? 1 : 0;
    BindingSet& b = s.bindings;
    for (int p = 0; p < 2; ++p) {
        b.source[p] = std::clamp(in.player_source[p], 0, 2);
        b.deadzone[p] = std::clamp(in.player_deadzone[p], 0, 100);
        copy_text(b.device[p], in.gamepad_guid[p]);
        // nes_of_slot names each button once, so this loop writes all eight bindings and exactly
        // undoes the other conversion.
        for (int slot = 0; slot < 8; ++slot) {
            b.nes[p][nes_of_slot[slot]].key = in.key_binds[p][slot];
            b.nes[p][nes_of_slot[slot]].pad = in.pad_binds[p][slot];
        }
    }
    for (int r = 0; r < count; ++r) {
        row_pair(b, rows[r]).key = in.assist_key_binds[r];
        row_pair(b, rows[r]).pad = in.assist_pad_binds[r];
    }
}

// The launcher calls this through the descriptor. It returns 0 only when it has no output or no
// record to work with; otherwise it returns 1 and the verdict is in out, so 1 does not mean that
// the BIOS is usable.
int bridge_validate_fds_bios(void* user, const char* bios_path, const char* content_path, BiosStatusInfo* out) {
    if (!out) return 0;
    *out = BiosStatusInfo{};
    const BridgeBiosRecord* record = static_cast<const BridgeBiosRecord*>(user);
    if (!record) return 0;
    // Content that is not detected as a disk image needs no BIOS, unless the record expects a
    // certain CRC; then the check always runs.
    if (record->expected_crc == 0 && disk_image_detect(content_path) == 0) {
        out->usable = 1;
        out->not_needed = 1;
        return 1;
    }
    const char* chosen = bios_path ? bios_path : "";
    BiosCheck check{};
    // With no path from the command line, the file picked in the launcher is the one judged. The
    // message is passed on for good and bad results alike.
    if (!record->cli_path[0]) {
        const BiosSources sources = {nullptr, chosen, nullptr, record->expected_crc};
        out->usable = bios_choose(sources, false, check) == bios_good ? 1 : 0;
        copy_text(out->text, check.message);
        return 1;
    }
    // The command line decides this run, but a bad pick is still reported first. usable stays 0
    // from the reset above. An empty pick skips this check.
    if (*chosen) {
        BiosCheck file{};
        if (bios_check_file(chosen, record->expected_crc, false, file) != bios_good) {
            copy_text(out->text, file.message);
            return 1;
        }
    }
    const BiosSources sources = {record->cli_path, nullptr, nullptr, record->expected_crc};
    out->usable = bios_choose(sources, false, check) == bios_good ? 1 : 0;
    // The suffix shows that the result is about the command-line file and not the one picked in
    // the launcher.
    const std::string text = std::string(check.message) + " (--fds-bios, this run)";
    copy_text(out->text, text.c_str());
    return 1;
}

int bridge_run_launcher(WindowSettings& settings, const char* config_path, const GameHooks* hooks,
                        const char** rom_path, bool disk_program, const BridgeBiosRecord* bios,
                        const PlinthLauncherCModProvider* mod_catalog) {
    int rows[launcher_assist_slots];
    // Comes first, because both conversions and the assist tables depend on these rows and their
    // count.
    const int count = bridge_assist_rows(disk_program, rows);
    store.host = LauncherSettings{};
    bridge_settings_to_launcher(settings, store.host, rows, count);
    const BindingProfile* profile = hooks ? hooks->binding_profile : nullptr;
    WindowSettings defaults;
    window_settings_defaults(defaults);
    // The same steps as in fill_assist_tables, so the full defaults and the per-slot defaults
    // agree.
    bindings_apply_profile(defaults.bindings, profile);
    store.defaults = LauncherSettings{};
    bridge_settings_to_launcher(defaults, store.defaults, rows, count);
    fill_assist_tables(profile, rows, count);
    // Uses the path the caller came with, and must run before the window title is composed from
    // it.
    choose_title(rom_path ? *rom_path : nullptr);
    rom_cfg_beside(config_path);
    fill_descriptor(config_path, disk_program, bios, mod_catalog, count);

    char window_title[300];
    std::snprintf(window_title, sizeof window_title, "%s - Launcher", store.title);
    pui_set_host_keeps_sdl(true);
    store.selected[0] = '\0';
    diag_log("entering launcher");
    const int action = pui_run_window(window_title, &store.host, &store.descriptor, ".",
                                      rom_path && *rom_path ? *rom_path : "", store.selected, sizeof store.selected);
    diag_log("launcher returned action=%d", action);
    // Done whatever the action was, so edits are also kept when the launcher is closed or fails.
    bridge_settings_from_launcher(store.host, settings, rows, count);
    if (action == pui_result_launch) {
        // The caller's path now points into the store and stays valid after this returns, until
        // the next run reuses the buffer. With nothing selected, the caller's own path stands.
        if (store.selected[0] && rom_path) *rom_path = store.selected;
        return bridge_play;
    }
    // Any result other than launch or closed counts as a failure.
    return action == pui_result_closed ? bridge_closed : bridge_failed;
}
