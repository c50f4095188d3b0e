/*
 * Builds a LauncherModel from the host's launch descriptor and the saved settings, then answers
 * small queries about the result. launcher_model_init zeroes the model, copies what the host
 * offers, and repairs the settings in passes that lean on earlier ones: offered counts first, then
 * the console profile, then ranges that depend on both, then the game file and BIOS, and last
 * whether setup must be shown. Host strings and lists are kept mostly as pointers, so they must
 * outlive the model. The repaired settings live in the model until
 * launcher_model_hand_back_settings copies them out.
 */
#include "launcher/model/launcher_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/content_verification.h"
#include "launcher/model/display_settings.h"
#include "launcher/model/players.h"
#include "launcher/model/selection_files.h"

namespace {

constexpr int default_rewind_buffer = 50;
constexpr int default_rewind_interval = 15;
constexpr int max_netplay_views = 16;
const char* const unbound_label = "(unbound)";
// Player 1's default keys for buttons 1 to 12 (SDL key names).
const char* const default_key_names[12] = {"Up", "Down", "Left", "Right", "X",     "Z",
                                           "S",  "A",    "D",    "C",     "Enter", "RShift"};

// Folds a nonzero value to 1, so 4 and -1 both become 1. Where a negative number has its own
// meaning, it must be tested before this call.
uint8_t flag(int32_t value) { return value ? 1 : 0; }

// A host list is used only with a pointer and a positive count.
template <typename List>
void take_list(List& list, int32_t& count, List given, int64_t given_count, int64_t limit = INT32_MAX) {
    // Pointer and count are settled together: either both are usable or they become null and 0, so
    // later code may test the count alone. With the limit of 16 for netplay views, a host count of
    // 20 is stored as 16.
    const bool usable = given && given_count > 0;
    list = usable ? given : nullptr;
    // The count arrives as 64 bits and is cut to the limit before it is narrowed, so a huge host
    // count cannot wrap to a negative one.
    count = usable ? int32_t(std::min<int64_t>(given_count, limit)) : 0;
}

// Runs only when the host enables jobs. Otherwise these fields keep the zeros from
// launcher_model_init, so the job callbacks read as null.
void copy_jobs(LauncherModel& m, const LaunchDescriptor& d) {
    m.prepare_disc = d.prepare_disc;
    m.prepare_disc_with_progress = d.prepare_disc_with_progress;
    m.prepare_bios = d.prepare_bios;
    m.prepare_bios_title = d.prepare_bios_title;
    m.prepare_bios_text = d.prepare_bios_text;
    m.prepare_bios_button = d.prepare_bios_button;
    m.prepare_bios_status = d.prepare_bios_status;
    m.bios_ready_text = d.bios_ready_text;
    m.rebuild_game = d.rebuild_game;
    m.prepare_disc_button = d.prepare_disc_button;
    m.prepare_disc_note = d.prepare_disc_note;
    m.prepare_disc_title = d.prepare_disc_title;
    m.prepare_disc_text = d.prepare_disc_text;
    m.prepare_disc_done_text = d.prepare_disc_done_text;
    m.rebuild_text = d.rebuild_text;
    m.rebuild_done_text = d.rebuild_done_text;
    m.prepare_uses_selection = flag(d.prepare_uses_selection);
    m.rebuild_after_prepare = flag(d.rebuild_after_prepare);
    m.restart_after_build = flag(d.restart_after_build);
    m.prepare_required = flag(d.prepare_required);
    m.toolchain_step = flag(d.toolchain_step);
    // The toolchain callbacks are taken only with the step itself; decide_setup looks at them
    // under the same flag.
    if (m.toolchain_step) {
        m.toolchain_present = d.toolchain_present;
        m.ensure_toolchain = d.ensure_toolchain;
        m.toolchain_describe = d.toolchain_describe;
        m.toolchain_hint = d.toolchain_hint;
    }
}

// Line order matters in a few places, because some fields are checked against ones stored just
// before: chord_slot against assist_count, fast_forward_max against fast_forward_min, and the
// value arrays against the counts of their name lists.
void copy_descriptor(LauncherModel& m, const LaunchDescriptor& d) {
    m.title = d.title ? d.title : "Unknown Game";
    m.region_text = d.region_text ? d.region_text : "";
    m.system_name = d.system_name;
    m.rom_cfg_path = d.rom_cfg_path;
    m.widescreen_offered = flag(d.widescreen_offered);
    m.msu1_supported = flag(d.msu1_supported);
    m.msu1_text = d.msu1_text;
    m.msu1_patch_path = d.msu1_patch_path;
    m.has_save_path = flag(d.save_path && d.save_path[0]);
    m.save_path = d.save_path;
    m.solar_sensor = flag(d.solar_sensor);
    m.opened_in_game = flag(d.opened_in_game);
    m.open_launcher_hotkey = flag(d.open_launcher_hotkey);
    m.integer_scaling_offered = flag(d.integer_scaling_offered);
    m.hd_pack_offered = flag(d.hd_pack_offered);
    m.identity_text_path = d.identity_text_path;
    m.host_text_b = d.host_text_b;
    m.identity_save_path = d.identity_save_path;
    m.host_text_c = d.host_text_c;
    m.identity_save_size = d.identity_save_size;
    m.identity_offset = d.identity_offset;
    m.zapper_present = flag(d.zapper_present);

    m.describe_disc = d.describe_disc;
    m.attach_sbi = d.attach_sbi;
    m.card_service = d.card_service;
    m.memcard_check = d.memcard_check;
    m.validate_bios = d.validate_bios;
    m.describe_bios = d.describe_bios;
    m.describe_bios_user = d.describe_bios_user;
    m.host_takes_selection = flag(d.host_takes_selection);
    m.store_selection = d.store_selection;
    m.store_disc_selection = d.store_disc_selection;
    m.store_selection_user = d.store_selection_user;

    m.jobs_enabled = flag(d.jobs_enabled);
    if (m.jobs_enabled) copy_jobs(m, d);
    m.optimize_fmv = d.optimize_fmv;
    m.apply_fmv_timing = d.apply_fmv_timing;
    m.optimize_fmv_text_1 = d.optimize_fmv_text_1;
    m.optimize_fmv_text_2 = d.optimize_fmv_text_2;
    m.apply_fmv_timing_text_1 = d.apply_fmv_timing_text_1;
    m.apply_fmv_timing_text_2 = d.apply_fmv_timing_text_2;

    m.boxart_path = launcher_text_or(d.boxart_path, "assets/img/boxart.tga");
    m.pak_count = std::clamp(d.pak_count, 0, 4);
    m.describe_pak_cartridge = d.describe_pak_cartridge;

    take_list(m.audio_devices, m.audio_device_count, d.audio_devices, d.audio_device_count);
    take_list(m.renderer_names, m.renderer_name_count, d.renderer_names, d.renderer_name_count);
    // The ids run parallel to the names, so they are dropped when the names were refused. The
    // reverse does not hold: names may be present while the ids are null.
    m.renderer_ids = m.renderer_name_count ? d.renderer_ids : nullptr;
    m.renderer_note = d.renderer_note;
    // Names without values are no use here, so a missing value array is passed on as a count of 0.
    // take_list then refuses the names too, and a positive count means that both arrays exist.
    take_list(m.internal_resolution_names, m.internal_resolution_count, d.internal_resolution_names,
              d.internal_resolution_values ? d.internal_resolution_count : 0);
    m.internal_resolution_values = m.internal_resolution_count ? d.internal_resolution_values : nullptr;
    m.internal_resolution_note = d.internal_resolution_note;
    m.render_thread_offered = flag(d.render_thread_offered);
    m.present_thread_offered = flag(d.present_thread_offered);
    m.linear_filter_hidden = flag(d.linear_filter_hidden);
    m.keyboard_table_hidden = flag(d.keyboard_table_hidden);
    m.mouse_supported = flag(d.mouse_supported);
    m.motion_supported = flag(d.motion_supported);
    m.sharp_filter_offered = flag(d.sharp_filter_offered);
    m.affine_smoothing_offered = flag(d.affine_smoothing_offered);
    m.frame_blending_offered = flag(d.frame_blending_offered);
    m.run_ahead_offered = flag(d.run_ahead_offered);
    m.shader_presets_offered = flag(d.shader_presets_offered);
    m.netplay_service = d.netplay_service;
    // A set flag guarantees a non-null service table; join_netplay_launch relies on this when it
    // uses the table without a check of its own.
    m.netplay_available = flag(d.netplay_enabled && d.netplay_service);
    m.netplay_mode_changed = d.netplay_mode_changed;
    take_list(m.netplay_views, m.netplay_view_count, d.netplay_views, d.netplay_view_count, max_netplay_views);

    m.rom_patch_supported = flag(d.rom_patch_supported);
    m.rom_patch_hint = d.rom_patch_hint;
    m.patch_cache_dir = d.patch_cache_dir;
    m.patched_sha1_expected = d.patched_sha1_expected;

    take_list(m.aspect_names, m.aspect_count, d.aspect_names, d.aspect_count);
    m.aspect_experimental = flag(d.aspect_experimental);
    m.aspect_label = launcher_text_or(d.aspect_label, "Aspect ratio");
    m.aspect_note = d.aspect_note;
    m.adaptive_aspect_offered = flag(d.adaptive_aspect_offered);
    take_list(m.screen_layouts, m.screen_layout_count, d.screen_layouts, d.screen_layout_count);
    m.shortcut_mode_host = flag(d.shortcut_mode_host);
    m.host_mode_text = d.host_mode_text;
    m.virtual_stylus_supported = flag(d.virtual_stylus_supported);
    m.host_input_in_settings = flag(d.host_input_in_settings);
    m.assist_names = d.assist_names;
    m.assist_count = std::clamp(d.assist_count, 0, launcher_assist_slots);
    // The host counts chord slots from 1 and the model from 0, with -1 for none. With an
    // assist_count of 4, a host value of 3 becomes 2, while 0 and 5 both become -1.
    m.chord_slot = d.chord_slot >= 1 && d.chord_slot <= m.assist_count ? d.chord_slot - 1 : -1;
    m.credits_text = d.credits_text;
    m.fast_forward_min = d.fast_forward_min > 0 ? d.fast_forward_min : 2;
    // The maximum is never below the minimum, which the clamp in normalise_settings requires. A
    // host that gives a minimum of 4 and no maximum gets 4 for both.
    m.fast_forward_max = std::max(d.fast_forward_max, m.fast_forward_min);
    m.fast_forward_unit = d.fast_forward_unit >= 1 && d.fast_forward_unit <= 1000 ? d.fast_forward_unit : 1;

    // Zero means the host gave no number and yields 2, while a negative number is raised to 1.
    // settle_players may lower the result again to what the console profile allows.
    m.max_players = d.max_players == 0 ? 2 : std::clamp(d.max_players, 1, launcher_max_players);
    m.memcard_slot_limit = d.memcard_slot_limit;
    m.builtfrom_crc32 = d.builtfrom_crc32;
    m.builtfrom_crc32_present = flag(d.builtfrom_crc32_present);
    const bool sha256_usable = d.builtfrom_sha256 && d.builtfrom_sha256_count > 0;
    m.builtfrom_sha256 = sha256_usable ? d.builtfrom_sha256 : nullptr;
    m.builtfrom_sha256_count = sha256_usable ? d.builtfrom_sha256_count : 0;
    const bool sha1_usable = d.builtfrom_sha1 && d.builtfrom_sha1_count > 0;
    m.builtfrom_sha1 = sha1_usable ? d.builtfrom_sha1 : nullptr;
    m.builtfrom_sha1_count = sha1_usable ? d.builtfrom_sha1_count : 0;
    take_list(m.known_dumps, m.known_dump_count, d.known_dumps, d.known_dump_count);
    m.known_dump_note = d.known_dump_note;
    m.describe_unknown_dump = d.describe_unknown_dump;
    m.describe_unknown_dump_user = d.describe_unknown_dump_user;

    m.port_types_offered = flag(d.port_types_offered);
    m.analog_pads_allowed = flag(d.analog_pads_allowed);
    m.default_port_type = std::clamp(d.default_port_type, 0, 2);
    m.tpak_section_offered = flag(d.tpak_section_offered);
    m.aspect_mask = d.aspect_mask;
    m.window_size_offered = flag(d.window_size_offered);
    m.renderer_choice_offered = flag(d.renderer_choice_offered);
    m.internal_resolution_offered = flag(d.internal_resolution_offered);
    m.antialiasing_offered = flag(d.antialiasing_offered);
    m.texture_filter_offered = flag(d.texture_filter_offered);
    // Same rule as for the internal resolutions: without the value array the names are refused as
    // well.
    take_list(m.texture_filter_names, m.texture_filter_count, d.texture_filter_names,
              d.texture_filter_values ? d.texture_filter_count : 0);
    m.texture_filter_values = m.texture_filter_count ? d.texture_filter_values : nullptr;
    m.fmv_filter_offered = flag(d.fmv_filter_offered);
    m.screen_model_offered = flag(d.screen_model_offered);
    m.scanlines_offered = flag(d.scanlines_offered);
    take_list(m.content_patterns, m.content_pattern_count, d.content_patterns, d.content_pattern_count);
    m.content_filter_label = d.content_filter_label;
    m.presentation_target_offered = flag(d.presentation_target_offered);
    m.sample_rate_offered = flag(d.sample_rate_offered);
    m.rewind_offered = flag(d.rewind_offered);
    m.vsync_offered = flag(d.vsync_offered);
    m.vrr_offered = flag(d.vrr_offered);
    m.skip_fmvs_offered = flag(d.skip_fmvs_offered);
    m.video_flag_c = flag(d.video_flag_c);
    m.needs_bios = flag(d.needs_bios);
    m.bios_label = d.bios_label;
    take_list(m.bios_patterns, m.bios_pattern_count, d.bios_patterns, d.bios_pattern_count);
    m.bios_filter_label = d.bios_filter_label;
    m.deadzone_steps = flag(d.deadzone_steps);
    m.identity_offered = flag(d.identity_offered);
    m.identity_label = d.identity_label;
    m.content_noun = launcher_text_or(d.content_noun, "ROM");
    take_list(m.languages, m.language_count, d.languages, d.language_count);

    take_list(m.disc_slots, m.disc_slot_count, d.disc_slots, d.disc_slot_count, launcher_disc_slots);
    // Only the unbroken run of slots with a default file is kept. If slots 0 and 1 have one, slot
    // 2 has none and slot 3 has one, the count becomes 2 and slot 3 is ignored.
    int leading = 0;
    while (leading < m.disc_slot_count && m.disc_slots[leading].default_file && m.disc_slots[leading].default_file[0])
        ++leading;
    m.disc_slot_count = leading;
    if (!leading) m.disc_slots = nullptr;
    m.force_setup = flag(d.force_setup);
}

bool listed(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Needs the counts and limits from copy_descriptor, or the fallbacks for a missing descriptor, to
// be in the model already. It does not use the console profile, which is chosen later.
void normalise_settings(LauncherModel& m) {
    LauncherSettings& s = m.settings;
    if (s.netplay_view < 0 || s.netplay_view >= m.netplay_view_count) s.netplay_view = 0;
    // The saved disc number counts from 1 and the slot from 0, with -1 when there are no slots.
    // With three slots, disc 2 gives slot 1 and disc 5 is held at slot 2.
    m.current_disc_slot = m.disc_slot_count ? std::clamp(s.disc_number - 1, 0, m.disc_slot_count - 1) : -1;
    // config.ini allows depths and intervals the rewind rows do not list;
    // they are kept (the labels show the nearest listed value), and only a
    // value no depth or interval can have takes the default.
    if (s.rewind_buffer <= 0) s.rewind_buffer = default_rewind_buffer;
    if (s.rewind_interval <= 0) s.rewind_interval = default_rewind_interval;
    // A patch counts as enabled only with a path. When the host does not support patches, the path
    // is wiped as well, so the settings handed back no longer carry it.
    if (m.rom_patch_supported) {
        s.rom_patch_enabled = flag(s.rom_patch_enabled && s.rom_patch_path[0]);
    } else {
        s.rom_patch_enabled = 0;
        s.rom_patch_path[0] = '\0';
    }
    // These three are emptied at each start, whatever the saved settings held, so no result for an
    // earlier source file is taken for the present one.
    s.patched_source_path[0] = '\0';
    s.patched_sha1[0] = '\0';
    s.patched_crc32[0] = '\0';
    s.shortcut_mode = flag(s.shortcut_mode);
    // Zero or less counts as unset and takes the minimum. With a range of 2 to 8, a saved 12
    // becomes 8 and a saved 1 becomes 2.
    s.fast_forward_speed = s.fast_forward_speed <= 0
                               ? m.fast_forward_min
                               : std::clamp(s.fast_forward_speed, m.fast_forward_min, m.fast_forward_max);
}

// Fills the default bindings from the host's two tables if both are given. Otherwise the bindings
// just loaded from the settings serve as the defaults, and the settings stay as they are.
void take_assist_defaults(LauncherModel& m, const LaunchDescriptor* d) {
    LauncherSettings& s = m.settings;
    if (d && d->assist_default_keys && d->assist_default_pads) {
        // The whole of launcher_assist_slots is copied, not just assist_count entries, so each
        // host table must be that long even when fewer assists are offered.
        std::copy_n(d->assist_default_keys, launcher_assist_slots, m.assist_default_keys);
        std::copy_n(d->assist_default_pads, launcher_assist_slots, m.assist_default_pads);
        for (int i = 0; i < m.assist_count; ++i) {
            // A binding of 0 means nothing is bound, and only such entries take the default; a
            // binding the user has saved is kept.
            if (s.assist_key_binds[i] == 0) s.assist_key_binds[i] = m.assist_default_keys[i];
            if (s.assist_pad_binds[i] == 0) s.assist_pad_binds[i] = m.assist_default_pads[i];
        }
        return;
    }
    std::copy_n(s.assist_key_binds, launcher_assist_slots, m.assist_default_keys);
    std::copy_n(s.assist_pad_binds, launcher_assist_slots, m.assist_default_pads);
}

// Settings for filters the host does not offer are left as loaded, so they pass through unchanged
// when the settings are handed back.
void normalise_offered_filters(LauncherModel& m) {
    LauncherSettings& s = m.settings;
    if (m.sharp_filter_offered) {
        s.linear_filter = flag(s.linear_filter);
        // Linear and sharp filtering exclude each other, and linear wins: if both were saved as
        // on, sharp is turned off.
        s.sharp_fractional = s.linear_filter ? 0 : flag(s.sharp_fractional);
    }
    if (m.frame_blending_offered) s.frame_blending = flag(s.frame_blending);
    if (m.run_ahead_offered) s.run_ahead = std::clamp(s.run_ahead, 0, 4);
}

void take_netplay_names(LauncherModel& m) {
    LauncherSettings& s = m.settings;
    s.netplay_match = {};
    const NetplayServiceTable* service = m.netplay_service;
    // The service is asked for a name only when none is saved. The answer goes into the settings,
    // not just the model, so it is handed back with them.
    if (!s.player_name[0] && service && service->player_name_default)
        launcher_text_copy(s.player_name, sizeof s.player_name, service->player_name_default(service->user));
    launcher_text_copy(m.player_name, sizeof m.player_name, s.player_name);
    const char* lobby =
        service && service->lobby_server_default ? service->lobby_server_default(service->user) : nullptr;
    launcher_text_copy(m.lobby_server_url, sizeof m.lobby_server_url, lobby);
    // Without a player name the lobby name stays empty from the zeroed model.
    if (m.player_name[0]) std::snprintf(m.host_lobby_name, sizeof m.host_lobby_name, "%s's Lobby", m.player_name);
    launcher_text_copy(m.host_port_text, sizeof m.host_port_text, "7777");
    launcher_text_copy(m.endpoint_status, sizeof m.endpoint_status, "Detecting...");
    launcher_text_copy(m.join_host, sizeof m.join_host, "127.0.0.1");
    launcher_text_copy(m.join_port, sizeof m.join_port, "7777");
    m.selected_lobby = -1;
    m.room_size = 6;
    m.lobby_setting_word = 10;
    // Play is allowed until the service says otherwise. This must come before settle_players,
    // which may overwrite it with the service's answer.
    m.play_allowed = 1;
}

// A system name that matches a profile decides. Failing that, the profile is inferred from the
// offered features: any one of port types, window size, renderer choice, internal resolution or a
// needed BIOS selects "psx", and none of them selects "snes".
const ConsoleProfile* choose_profile(const LaunchDescriptor* d) {
    if (!d) return console_profile_by_id("snes");
    if (const ConsoleProfile* named = console_profile_for_system(d->system_name)) return named;
    const bool disc_like = d->port_types_offered || d->window_size_offered || d->renderer_choice_offered ||
                           d->internal_resolution_offered || d->needs_bios;
    return console_profile_by_id(disc_like ? "psx" : "snes");
}

// Runs once the profile is chosen. The lower of the two limits holds, so a host that asks for 8
// players on a profile with 5 gets 5; the netplay limit is worked out only after that.
void settle_players(LauncherModel& m) {
    m.max_players = std::min(m.max_players, m.profile->max_players);
    m.netplay_player_limit = launcher_model_player_limit(&m, 0);
    const NetplayServiceTable* service = m.netplay_service;
    if (service && service->play_allowed_start) {
        const int allowed = service->play_allowed_start(service->user);
        // A negative answer leaves the permission set earlier in place; 0 forbids play and a
        // positive number allows it.
        if (allowed >= 0) m.play_allowed = flag(allowed);
    }
}

bool type_listed(const ConsoleProfile& profile, int type) {
    for (int i = 0; i < profile.controller_type_count; ++i)
        if (profile.controller_types[i].type_id == type) return true;
    return false;
}

void settle_port_types(LauncherModel& m) {
    if (!m.port_types_offered) return;
    LauncherSettings& s = m.settings;
    for (int port = 0; port < launcher_max_players; ++port) {
        // Without analog pads the host's default replaces the saved type on each port. With them,
        // a profile that lists controller types replaces only an unlisted type, by its first
        // entry; a profile without a list uses the fixed rules in the last branch.
        if (!m.analog_pads_allowed) {
            s.port_type[port] = m.default_port_type;
        } else if (m.profile->controller_type_count > 0) {
            if (!type_listed(*m.profile, s.port_type[port])) s.port_type[port] = m.profile->controller_types[0].type_id;
        } else {
            if (s.port_type[port] == 0) s.port_type[port] = 1;
            if (s.player_source[port] == 1) s.port_type[port] = 2;
        }
    }
}

// The built-in aspect choice the host's mask allows (without a host list).
int masked_aspect(int choice, int mask) {
    // Choice 1 needs mask bit 2 and choice 2 needs mask bit 4; choice 0 is not checked. A saved 9
    // is first cut to 2; with mask 2 it then falls back to 1, and with mask 1 it falls to 0.
    choice = choice <= 0 ? 0 : std::min(choice, 2);
    if (choice == 2 && !(mask & 4)) choice = (mask & 2) ? 1 : 0;
    if (choice == 1 && !(mask & 2)) choice = 0;
    return choice;
}

// Brings display and input settings into the ranges the host and the profile allow, so it must
// follow both. Most rows are touched only when offered, which keeps the saved value of a hidden
// option.
void clamp_display(LauncherModel& m) {
    LauncherSettings& s = m.settings;
    // The host's own aspect list takes precedence over the mask. With neither, the saved index is
    // left alone.
    if (m.aspect_count > 0)
        s.aspect_index = std::clamp(s.aspect_index, 0, m.aspect_count - 1);
    else if (m.aspect_mask)
        s.aspect_index = masked_aspect(s.aspect_index, m.aspect_mask);
    s.screen_layout = m.screen_layout_count > 0 ? std::clamp(s.screen_layout, 0, m.screen_layout_count - 1) : 0;
    if (m.window_size_offered && !listed(s.window_width, {960, 1280, 1600, 1920})) s.window_width = 960;
    if (m.internal_resolution_offered) {
        s.supersampling = std::clamp(s.supersampling, 1, 4);
        launcher_model_normalize_internal_resolution(&m);
    }
    if (m.screen_model_offered) {
        // A profile that states no number of screen models is treated as having 4, so the index
        // then ranges from 0 to 3.
        const int count = m.profile->screen_model_count > 0 ? m.profile->screen_model_count : 4;
        s.screen_model = std::clamp(s.screen_model, 0, count - 1);
    }
    if (m.texture_filter_offered) s.texture_filter = launcher_model_normalize_texture_filter(&m, s.texture_filter);
    if (m.fmv_filter_offered && (s.fmv_filter < 1 || s.fmv_filter > 4)) s.fmv_filter = 4;
    launcher_model_resolve_renderer(&m);
    if (m.presentation_target_offered && !listed(s.presentation_target, {0, 90, 120, 144, 165, 240}))
        s.presentation_target = 0;
    // Mode 4 exists only when variable refresh rate is offered. Without it a saved 4 goes back to
    // 1, not to the nearest mode 3.
    if (m.vsync_offered && (s.vsync_mode < 1 || s.vsync_mode > (m.vrr_offered ? 4 : 3))) s.vsync_mode = 1;
    if (m.language_count > 0) s.language_index = std::clamp(s.language_index, 0, m.language_count - 1);
    if (m.deadzone_steps) {
        // Integer division rounds down to a multiple of 5 before the clamp: 17 becomes 15, and 63
        // becomes 60 and then 50. The second player shares the first player's value.
        s.player_deadzone[0] = std::clamp(s.player_deadzone[0] / 5 * 5, 0, 50);
        s.player_deadzone[1] = s.player_deadzone[0];
    }
    if (m.mouse_supported) {
        // A sensitivity of zero or less marks mouse settings that were never made, so the whole
        // group is set at once, including input source, inversion and buttons. Any positive value
        // keeps the group and is only clamped.
        if (s.mouse_sensitivity <= 0) {
            s.player_source[0] = 1;
            s.keyboard_mouse = 1;
            s.mouse_sensitivity = 0.06f;
            s.mouse_invert_x = 0;
            s.mouse_invert_y = 1;
            s.mouse_button[0] = 0;
            s.mouse_button[1] = 2;
            s.mouse_button[2] = -1;
        } else {
            s.mouse_sensitivity = std::clamp(s.mouse_sensitivity, 0.01f, 0.5f);
        }
    }
    // Zero or less means unset and gives 1.0, while a small positive value such as 0.1 is raised
    // to 0.25.
    if (m.motion_supported)
        s.gyro_sensitivity = s.gyro_sensitivity <= 0 ? 1.0f : std::clamp(s.gyro_sensitivity, 0.25f, 4.0f);
    // Zero means unset and gives 8; other values are held within 1 to 16, so -3 becomes 1.
    if (m.profile->cells_option) s.cells = s.cells == 0 ? 8 : std::clamp(s.cells, 1, 16);
}

// Picks the file to verify at startup. A locked selection uses the given path as it is, with no
// remembered path as a fallback. Otherwise a readable given path wins, and only then are the cfg
// files tried.
void select_game_file(LauncherModel& m, const char* content_path, const LaunchDescriptor* d) {
    if (d && d->selection_locked) {
        verify_select_content_file(&m, content_path);
        return;
    }
    char restored[1024] = "";
    const char* cfg = m.rom_cfg_path && m.rom_cfg_path[0] ? m.rom_cfg_path : "rom.cfg";
    // If no cfg file supplies a path, this stays the given path even when it is unreadable or
    // null, so verification still runs and sets the verdict that decide_setup reads.
    const char* chosen = content_path;
    if (!(content_path && content_path[0] && launcher_file_readable(content_path))) {
        // The host's cfg comes first, then "rom.cfg", then "disc.cfg", and the first that yields a
        // path ends the search. The name comparisons skip a fallback with the same name as the
        // host's file: if that is "rom.cfg", only "disc.cfg" is left to try.
        if (launcher_read_cfg_path(cfg, restored) ||
            (std::strcmp(launcher_file_name(cfg), "rom.cfg") != 0 && launcher_read_cfg_path("rom.cfg", restored)) ||
            (std::strcmp(launcher_file_name(cfg), "disc.cfg") != 0 && launcher_read_cfg_path("disc.cfg", restored)))
            chosen = restored;
    }
    verify_select_content_file(&m, chosen);
}

void check_memcards(LauncherModel& m) {
    if (!m.memcard_check) return;
    for (int slot = 0; slot < 2; ++slot) {
        // The path is copied first so that the setter is not handed a pointer into the settings of
        // the model it works on.
        const std::string path = m.settings.memcard_path[slot];
        if (!path.empty()) launcher_model_set_memcard_path(&m, slot, path.c_str());
    }
}

// Does nothing when the mode is already on, so the host hears of the change once per entry. The
// flag is set before the callback runs, so a nested call returns at once.
void enter_netplay_mode(LauncherModel& m) {
    if (m.netplay_mode_active) return;
    m.netplay_mode_active = 1;
    if (m.netplay_mode_changed) m.netplay_mode_changed(1);
}

void join_netplay_launch(LauncherModel& m, const LaunchDescriptor* d) {
    if (!d || !d->netplay_launch_code || !m.netplay_available) return;
    const NetplayServiceTable* service = m.netplay_service;
    // A refusal by the service leaves the model untouched, and the launcher opens as usual. A
    // service without this callback counts as accepting.
    if (service->join_launch && !service->join_launch(service->user, d->netplay_launch_code)) return;
    enter_netplay_mode(m);
    // Stays set while the netplay page is open; launcher_model_set_page clears it when another
    // page is chosen.
    m.netplay_launch_pending = 1;
    m.page = launcher_page_netplay;
    if (d->netplay_launch_text && d->netplay_launch_text[0]) {
        launcher_text_copy(m.netplay_room_text, sizeof m.netplay_room_text, d->netplay_launch_text);
        m.netplay_room_text_set = 1;
    }
    if (!service->join_launch) return;
    // Replaces the answer settled at startup, since joining may have changed it.
    if (service->play_allowed_now) m.play_allowed = flag(service->play_allowed_now(service->user));
    if (service->room_size_default) {
        const int size = service->room_size_default(service->user);
        // A room needs at least two players, so a smaller answer is taken as no answer: 1 gives 6,
        // while 4 stays 4.
        m.room_size = size < 2 ? 6 : size;
    }
}

// Must run after the game file has been verified and the BIOS status refreshed, as it reads both
// results. Without jobs it returns early, so setup is not shown and the step stays at 1.
void decide_setup(LauncherModel& m) {
    if (!m.jobs_enabled) return;
    const bool unreadable = std::strcmp(m.verdict.size_text, "--") == 0;
    // A BIOS that only needs a build does not count as unusable, so it does not open setup by
    // itself.
    const bool bios_unusable = m.needs_bios && !m.bios_ok && !m.bios_needs_build;
    m.setup_shown = flag(!m.verdict.selected || unreadable || bios_unusable || m.force_setup);
    if (m.toolchain_step) {
        m.toolchain_found = flag(m.toolchain_present && m.toolchain_present());
        if (m.toolchain_describe)
            m.toolchain_described = flag(m.toolchain_describe(m.toolchain_text_1, sizeof m.toolchain_text_1,
                                                              m.toolchain_text_2, sizeof m.toolchain_text_2));
        // The hint goes into the job status line, and only while the toolchain is missing.
        if (!m.toolchain_found && m.toolchain_hint)
            launcher_text_copy(m.job_status, sizeof m.job_status, m.toolchain_hint());
    }
    m.setup_step = 1;
    // Step 0 is used for a missing toolchain. One that is found but not described goes straight to
    // step 1, and one that is described takes the step held in toolchain_choice.
    if (m.setup_shown && m.toolchain_step)
        m.setup_step = m.toolchain_found ? (m.toolchain_described ? m.toolchain_choice : 1) : 0;
}

void default_binding_labels(LauncherModel& m) {
    const int buttons = m.profile ? std::min(m.profile->button_count, launcher_max_buttons) : 12;
    for (int b = 0; b < buttons; ++b) {
        // The name table has 12 entries while a profile may have more buttons, so the index is
        // checked before the table is read; button 13 onwards starts as unbound.
        launcher_text_copy(m.key_labels[0][b], sizeof(LauncherLabel), b < 12 ? default_key_names[b] : unbound_label);
        launcher_text_copy(m.key_labels[1][b], sizeof(LauncherLabel), unbound_label);
        launcher_text_copy(m.pad_labels[0][b], sizeof(LauncherLabel), unbound_label);
        launcher_text_copy(m.pad_labels[1][b], sizeof(LauncherLabel), unbound_label);
    }
    for (LauncherLabel& label : m.hotkey_labels) label[0] = '\0';
}

}  // namespace

// Prepares the model for one run of the launcher. Both the settings and the descriptor may be
// null. The order of the calls is part of the contract: moving the profile choice below
// settle_players, or decide_setup above the verification calls, would make them read zeroed
// fields.
void launcher_model_init(LauncherModel* model, const LauncherSettings* settings, const LaunchDescriptor* descriptor,
                         const char* content_path) {
    if (!model) return;
    // Clears any earlier state without running destructors, so the model must hold only plain
    // data. It also gives the fields not set below a known value of 0 or null.
    std::memset(model, 0, sizeof *model);
    LauncherModel& m = *model;
    if (descriptor) {
        copy_descriptor(m, *descriptor);
    } else {
        // Only the values that must not be zero are set here. A chord_slot of 0 would name the
        // first assist, and a zero fast-forward range would let the speed settle at 0.
        m.title = "Unknown Game";
        m.region_text = "";
        m.content_noun = "ROM";
        m.max_players = 2;
        m.chord_slot = -1;
        m.fast_forward_min = m.fast_forward_max = 2;
        m.fast_forward_unit = 1;
    }
    if (settings) m.settings = *settings;
    normalise_settings(m);
    take_assist_defaults(m, descriptor);
    normalise_offered_filters(m);
    take_netplay_names(m);
    netplay_page_state_defaults(m.netplay_page);
    if (descriptor && descriptor->defaults) {
        m.defaults = *descriptor->defaults;
        m.has_defaults = 1;
    }
    LauncherSettings& s = m.settings;
    s.adaptive_aspect = m.adaptive_aspect_offered ? flag(s.adaptive_aspect) : 0;
    for (int32_t& enabled : s.memcard_enabled) enabled = enabled >= 0 ? 1 : 0;
    // The steps from here to clamp_display read the profile, so it has to be chosen first.
    m.profile = choose_profile(descriptor);
    settle_players(m);
    settle_port_types(m);
    for (int port = 0; port < launcher_model_pak_port_count(&m); ++port) launcher_model_refresh_pak_info(&m, port);
    clamp_display(m);
    select_game_file(m, content_path, descriptor);
    if (descriptor) {
        // select_game_file reads the lock from the descriptor, so the model's own lock is still
        // off while the first selection is made.
        m.selection_locked = flag(descriptor->selection_locked);
        m.artwork_base = descriptor->artwork_base;
        m.quick_mods_offered = flag(descriptor->quick_mods_offered);
    }
    launcher_model_load_identity(&m);
    check_memcards(m);
    m.setup_step = 1;
    m.setup_first_visit = 1;
    // Minus one stands for unknown progress; the zero from the cleared model would read as a job
    // at its very start.
    m.job_progress = -1;
    verify_refresh_bios_status(&m);
    join_netplay_launch(m, descriptor);
    decide_setup(m);
    default_binding_labels(m);
}

// Copies out the settings as repaired and edited in the model, not as they were passed in. The ROM
// is remembered even when the caller wants no settings back.
void launcher_model_hand_back_settings(LauncherModel* model, LauncherSettings* settings) {
    if (!model) return;
    if (settings) *settings = model->settings;
    launcher_model_remember_rom(model);
}

void launcher_model_set_page(LauncherModel* model, int page) {
    // Pages outside the range are ignored. The check takes launcher_page_sign_in as the highest
    // page, so a page added after it would be refused until this bound moves.
    if (!model || page < 0 || page > launcher_page_sign_in) return;
    // Going to the dashboard is what ends netplay mode. Other pages, such as the controller page,
    // leave it on.
    if (page == launcher_page_dashboard && model->netplay_mode_active) {
        model->netplay_mode_active = 0;
        if (model->netplay_mode_changed) model->netplay_mode_changed(0);
    }
    const bool netplay_page = page == launcher_page_netplay || page == launcher_page_lobby ||
                              page == launcher_page_netplay_mode || page == launcher_page_sign_in;
    // Without an available service the page still changes, but the mode is not entered and the
    // host is not told.
    if (netplay_page && model->netplay_available) enter_netplay_mode(*model);
    if (model->page == launcher_page_netplay && page != launcher_page_netplay) model->netplay_launch_pending = 0;
    model->page = page;
}

void launcher_model_open_controller_page(LauncherModel* model, int player) {
    if (!model) return;
    // Sets the page directly rather than through launcher_model_set_page, so netplay mode and a
    // pending netplay launch stay as they were.
    model->page = launcher_page_controller;
    model->selected_player = std::clamp(player, 0, launcher_max_players - 1);
}

const char* launcher_model_get_content_path(const LauncherModel* model) { return model ? model->verdict.path : ""; }

// A patched file, when there is one, is what gets launched, while launcher_model_get_content_path
// still returns the file the user selected.
const char* launcher_model_get_launch_path(const LauncherModel* model) {
    if (!model) return "";
    return model->patched_rom_path[0] ? model->patched_rom_path : model->verdict.path;
}

int launcher_model_content_verified(const LauncherModel* model) {
    return model && model->verdict.selected && model->verdict.code == verdict_verified;
}

int launcher_model_has_verification_reference(const LauncherModel* model) {
    if (!model) return 0;
    if (model->builtfrom_crc32_present || model->builtfrom_sha256_count > 0 || model->builtfrom_sha1_count > 0)
        return 1;
    // A known dump serves as a reference only if it is marked accepted; a list of purely
    // unaccepted dumps gives 0.
    for (int i = 0; i < model->known_dump_count; ++i)
        if (model->known_dumps[i].accepted) return 1;
    return 0;
}

namespace {

// Also covers a null model, so callers can test this first and then use the model freely.
bool slot_valid(const LauncherModel* model, int slot) { return model && slot >= 0 && slot < model->disc_slot_count; }

// Expects a slot already checked by slot_valid. A missing name becomes an empty string, so the
// result can be used without a null test.
const char* default_file(const LauncherModel* model, int slot) {
    const char* file = model->disc_slots ? model->disc_slots[slot].default_file : nullptr;
    return file ? file : "";
}

}  // namespace

int launcher_model_get_disc_slot_count(const LauncherModel* model) { return model ? model->disc_slot_count : 0; }

// Returns -1 when there are no slots. The stored slot is clamped again on each call, so the result
// is a valid index even if the field was changed since startup.
int launcher_model_get_current_disc_slot(const LauncherModel* model) {
    if (!model || model->disc_slot_count <= 0) return -1;
    return std::clamp(model->current_disc_slot, 0, model->disc_slot_count - 1);
}

// Returns 0 for an invalid slot. A host number below 1 is replaced by the position, so slot 2
// without a number is disc 3.
int launcher_model_get_disc_number(const LauncherModel* model, int slot) {
    if (!slot_valid(model, slot) || !model->disc_slots) return 0;
    const int number = model->disc_slots[slot].disc_number;
    return number < 1 ? slot + 1 : number;
}

// The host's label is returned as it is. Otherwise one is written into the model, which is why the
// model is not const here; that text lasts only as long as the model and is rewritten by the next
// call for the same slot.
const char* launcher_model_get_disc_label(LauncherModel* model, int slot) {
    if (!slot_valid(model, slot)) return "";
    const char* label = model->disc_slots ? model->disc_slots[slot].label : nullptr;
    if (label && label[0]) return label;
    const int number = model->disc_slots ? model->disc_slots[slot].disc_number : 0;
    std::snprintf(model->disc_labels[slot], sizeof(LauncherLabel), "Disc %d", number > 0 ? number : slot + 1);
    return model->disc_labels[slot];
}

// A path stored for the slot takes precedence over the host's default file.
const char* launcher_model_get_disc_slot_path(const LauncherModel* model, int slot) {
    if (!slot_valid(model, slot)) return "";
    return model->disc_slot_paths[slot][0] ? model->disc_slot_paths[slot] : default_file(model, slot);
}

// Taken from the host's default file even when another path is stored for the slot, so it tells
// which file is wanted, not which one was found.
const char* launcher_model_get_disc_expected_name(const LauncherModel* model, int slot) {
    return slot_valid(model, slot) ? launcher_file_name(default_file(model, slot)) : "";
}

int launcher_model_disc_slot_located(const LauncherModel* model, int slot) {
    // Nothing is cached: readability is asked again on each call, so a file that has been moved or
    // added since shows up at once.
    return slot_valid(model, slot) && launcher_file_readable(launcher_model_get_disc_slot_path(model, slot));
}

int launcher_model_count_located_discs(const LauncherModel* model) {
    int located = 0;
    // The model is tested in the loop condition, so a null model gives 0.
    for (int slot = 0; model && slot < model->disc_slot_count; ++slot)
        located += launcher_model_disc_slot_located(model, slot);
    return located;
}

const char* launcher_model_content_noun(const LauncherModel* model) {
    return model && model->content_noun && model->content_noun[0] ? model->content_noun : "ROM";
}

// A null model or one without a profile counts as not being a disc system.
bool launcher_model_is_disc_system(const LauncherModel* model) {
    return model && model->profile && model->profile->disc_kind == 1;
}
