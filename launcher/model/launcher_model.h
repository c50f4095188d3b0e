// The launcher's whole state for one launcher run: copies of what the host
// offered, the settings being edited, the console profile, the identified
// game file, the page and dialogs shown, job and netplay page state and the
// binding capture. A plain record: zeroed and filled by launcher_model_init,
// texts in fixed arrays, host texts and lists borrowed from the descriptor,
// nothing on the heap. Only the launcher's UI thread touches it.
#pragma once

#include <cstdint>

#include "launcher/model/console_profile.h"
#include "launcher/model/launch_descriptor.h"
#include "launcher/model/netplay_page_state.h"

enum LauncherPage : int32_t {
    launcher_page_dashboard = 0,
    launcher_page_settings = 1,
    launcher_page_controller = 2,
    launcher_page_netplay = 3,
    launcher_page_mods = 4,
    launcher_page_assist_tools = 5,
    launcher_page_credits = 6,
    launcher_page_lobby = 7,
    launcher_page_netplay_mode = 8,
    launcher_page_sign_in = 9,
};

enum ContentVerdictCode : int32_t {
    verdict_none = 0,
    verdict_verified = 1,
    verdict_not_verified = 2,  // nothing to compare with
    verdict_wrong_dump = 3,    // a known dump of another revision
    verdict_not_recognized = 4,
    verdict_archive = 5,
    verdict_unreadable = 6,
};

// The identification of the selected game file.
struct ContentVerdict {
    uint8_t selected;
    char path[512];
    char sha1_text[41];   // lowercase hex, or empty
    char file_name[128];  // "(none)" when nothing is selected
    char size_text[48];   // "%.2f MB (%ld Mbit)", or "--"
    uint8_t crc32_match;  // the built-from references that matched
    uint8_t sha256_match;
    uint8_t sha1_match;
    int32_t code;          // ContentVerdictCode
    char sha256_text[65];  // lowercase hex, or empty
    char crc32_text[9];    // uppercase hex, or empty
    char identified_as[128];
    char message[1024];
};

// The key or pad binding being captured (the controller page drives it).
struct BindingCaptureState {
    uint8_t capturing;  // a player-binding or shortcut capture is active
    int32_t target;     // the button or host shortcut index
    int32_t slot;       // 0 primary key, 1 alternate key
    uint8_t on_gamepad;
    uint8_t map_all;
    uint8_t wait_for_release;  // a gamepad "Map All" waits for an idle controller
    int32_t map_all_step;      // 0..23
    uint8_t mouse_buttons_allowed;
    uint8_t camera_capture;
    int32_t camera_index;  // 0..11
    uint8_t shortcut_capture;
    uint8_t hotkey_capture;
    int32_t hotkey_index;  // 0..19
};

constexpr int launcher_disc_slots = 8;
constexpr int launcher_camera_bindings = 12;
constexpr int launcher_hotkeys = 20;
using LauncherLabel = char[32];

struct LauncherModel {
    // Host identity.
    const char* title;
    const char* region_text;
    const char* system_name;
    const char* rom_cfg_path;
    uint8_t widescreen_offered;
    uint8_t msu1_supported;
    const char* msu1_text;
    const char* msu1_patch_path;
    uint8_t msu1_offer_shown;
    uint8_t msu1_offer_skipped;
    uint8_t has_save_path;
    const char* save_path;
    uint8_t solar_sensor;
    uint8_t opened_in_game;
    uint8_t open_launcher_hotkey;
    uint8_t integer_scaling_offered;
    uint8_t hd_pack_offered;
    const char* identity_text_path;
    const char* host_text_b;
    const char* identity_save_path;
    const char* host_text_c;
    int32_t identity_save_size;
    int32_t identity_offset;
    char identity_code[128];

    // Light gun.
    uint8_t zapper_present;
    uint8_t zapper_mouse;
    uint8_t zapper_crosshair;

    // Memory-card check state of the two slots.
    uint16_t memcard_block_mask[2];  // bit i: block i+1 in use
    uint8_t memcard_created[2];
    uint8_t memcard_formatted[2];
    uint8_t memcard_checked[2];

    // Host callbacks.
    DescribeDiscFunction describe_disc;
    AttachSbiFunction attach_sbi;
    const CardServiceTable* card_service;
    MemcardCheckFunction memcard_check;
    ValidateBiosFunction validate_bios;
    DescribeBiosFunction describe_bios;
    void* describe_bios_user;
    uint8_t host_takes_selection;
    StoreSelectionFunction store_selection;
    StoreDiscSelectionFunction store_disc_selection;
    void* store_selection_user;

    // Background jobs (copied only when the host supports jobs).
    PrepareDiscFunction prepare_disc;
    HostJobFunction prepare_disc_with_progress;
    PrepareBiosFunction prepare_bios;
    const char* prepare_bios_title;
    const char* prepare_bios_text;
    const char* prepare_bios_button;
    const char* prepare_bios_status;
    const char* bios_ready_text;
    HostJobFunction rebuild_game;
    HostJobFunction optimize_fmv;
    HostJobFunction apply_fmv_timing;
    const char* prepare_disc_button;
    const char* prepare_disc_note;
    const char* prepare_disc_title;
    const char* prepare_disc_text;
    const char* prepare_disc_done_text;
    const char* rebuild_text;
    const char* rebuild_done_text;
    const char* optimize_fmv_text_1;
    const char* optimize_fmv_text_2;
    const char* apply_fmv_timing_text_1;
    const char* apply_fmv_timing_text_2;
    uint8_t prepare_uses_selection;
    uint8_t rebuild_after_prepare;
    uint8_t restart_after_build;
    uint8_t prepare_required;
    uint8_t toolchain_step;
    int (*toolchain_present)();
    EnsureToolchainFunction ensure_toolchain;
    ToolchainDescribeFunction toolchain_describe;
    const char* (*toolchain_hint)();
    uint8_t prepare_done;     // a disc prepare finished in this run
    char relaunch_path[512];  // the executable a finished build produced
    uint8_t leave_requested;  // the host's disc description asked the launcher to close

    // Box art and Transfer Paks.
    const char* boxart_path;
    int32_t pak_count;
    DescribePakFunction describe_pak_cartridge;
    PakCartInfo pak_cart_info[4];
    uint8_t pak_cart_valid[4];

    // Display and audio offers.
    const char* const* audio_devices;
    int32_t audio_device_count;
    const char* const* renderer_names;
    int32_t renderer_name_count;
    const char* const* renderer_ids;
    const char* renderer_note;
    const char* const* internal_resolution_names;
    const int32_t* internal_resolution_values;
    int32_t internal_resolution_count;
    const char* internal_resolution_note;
    uint8_t render_thread_offered;
    uint8_t present_thread_offered;
    uint8_t linear_filter_hidden;
    uint8_t keyboard_table_hidden;
    uint8_t mouse_supported;
    uint8_t motion_supported;
    uint8_t sharp_filter_offered;
    uint8_t affine_smoothing_offered;
    uint8_t frame_blending_offered;
    uint8_t run_ahead_offered;
    uint8_t shader_presets_offered;
    uint8_t netplay_available;
    uint8_t netplay_mode_active;

    // Netplay hooks and the mods page.
    void (*netplay_mode_changed)(int entered);
    const char* const* netplay_views;
    int32_t netplay_view_count;
    uint8_t jobs_enabled;
    const NetplayServiceTable* netplay_service;
    const PlinthLauncherCModProvider* mod_provider;  // never set in this program
    void* mod_page;
    uint8_t mod_page_open;
    int32_t mod_selected_feature;  // provider index
    int32_t mod_selected_package;  // provider index
    uint8_t mod_view_packages;     // 0 features, 1 installed packages
    char mod_search[96];

    char status_line[256];

    // ROM patch at PLAY.
    uint8_t rom_patch_supported;
    const char* rom_patch_hint;
    const char* patch_cache_dir;
    const char* patched_sha1_expected;
    char patch_status[256];
    char patched_rom_path[512];
    char patched_sha1[48];

    // Display lists and assist bindings.
    const char* const* aspect_names;
    int32_t aspect_count;
    uint8_t aspect_experimental;
    const char* aspect_label;
    const char* aspect_note;
    uint8_t adaptive_aspect_offered;
    const char* const* screen_layouts;
    int32_t screen_layout_count;
    uint8_t shortcut_mode_host;
    const char* host_mode_text;
    uint8_t virtual_stylus_supported;
    uint8_t host_input_in_settings;
    const char* const* assist_names;
    int32_t assist_count;  // 0..8
    int32_t chord_slot;    // 0-based assist binding that stores pad chords; -1 none
    const char* credits_text;
    int32_t fast_forward_min;
    int32_t fast_forward_max;
    int32_t fast_forward_unit;
    int32_t assist_default_keys[launcher_assist_slots];
    int32_t assist_default_pads[launcher_assist_slots];

    // Players and verification references.
    int32_t max_players;  // 1..8 after the profile's cap
    int32_t memcard_slot_limit;
    uint32_t builtfrom_crc32;
    uint8_t builtfrom_crc32_present;
    const uint8_t (*builtfrom_sha256)[32];
    int64_t builtfrom_sha256_count;
    const char* const* builtfrom_sha1;
    int64_t builtfrom_sha1_count;
    const KnownDump* known_dumps;
    int32_t known_dump_count;
    const char* known_dump_note;
    DescribeUnknownDumpFunction describe_unknown_dump;
    void* describe_unknown_dump_user;

    // Offers.
    uint8_t port_types_offered;
    uint8_t analog_pads_allowed;
    int32_t default_port_type;  // 0..2
    uint8_t tpak_section_offered;
    int32_t aspect_mask;  // bit 1 16:9, bit 2 21:9
    uint8_t window_size_offered;
    uint8_t renderer_choice_offered;
    uint8_t internal_resolution_offered;
    uint8_t antialiasing_offered;
    uint8_t texture_filter_offered;
    const char* const* texture_filter_names;
    const int32_t* texture_filter_values;
    int32_t texture_filter_count;
    uint8_t fmv_filter_offered;
    uint8_t screen_model_offered;
    uint8_t scanlines_offered;
    const char* const* content_patterns;
    int32_t content_pattern_count;
    const char* content_filter_label;
    uint8_t presentation_target_offered;
    uint8_t sample_rate_offered;
    uint8_t rewind_offered;
    uint8_t vsync_offered;
    uint8_t vrr_offered;
    uint8_t skip_fmvs_offered;
    uint8_t video_flag_c;
    uint8_t needs_bios;
    const char* bios_label;
    const char* const* bios_patterns;
    int32_t bios_pattern_count;
    const char* bios_filter_label;
    uint8_t deadzone_steps;
    uint8_t identity_offered;
    const char* identity_label;
    const char* content_noun;  // "ROM" when the host gives none
    const char* const* languages;
    int32_t language_count;

    const ConsoleProfile* profile;  // never null after launcher_model_init

    // The selected game file, the disc slots and the disc description.
    ContentVerdict verdict;
    int32_t disc_slot_count;    // 0..8
    int32_t current_disc_slot;  // -1 without slots
    char disc_slot_paths[launcher_disc_slots][512];
    const DiscSlotInfo* disc_slots;
    int32_t current_disc_number;
    LauncherLabel disc_labels[launcher_disc_slots];
    char disc_serial[16];
    char disc_region[8];
    uint8_t disc_recognised;
    int32_t disc_layout_word_1;
    int32_t disc_layout_word_2;
    int32_t disc_word_3;
    char disc_title[65];
    char disc_note[160];
    int32_t disc_word_4;

    uint8_t selection_locked;
    const char* artwork_base;
    uint8_t quick_mods_offered;

    LauncherSettings settings;
    LauncherSettings defaults;
    uint8_t has_defaults;
    uint8_t is_snes;
    uint8_t force_setup;

    // Navigation and dialogs.
    int32_t page;             // LauncherPage
    int32_t run_action;       // 0 none, 1 play, 2 closed, 3 restart
    int32_t selected_player;  // 0..7
    uint8_t skip_launcher_confirm;
    uint8_t fmv_optimize_confirm;
    uint8_t fmv_timing_confirm;
    uint8_t setup_shown;
    int32_t setup_step;
    uint8_t setup_first_visit;
    uint8_t toolchain_found;
    uint8_t toolchain_described;
    uint8_t toolchain_choice;
    char toolchain_text_1[64];
    char toolchain_text_2[64];
    char toolchain_notice[512];

    // BIOS status.
    uint8_t bios_ok;
    uint8_t bios_second;
    uint8_t bios_needs_build;
    char bios_text[256];
    uint8_t bios_not_needed;
    uint8_t bios_refused;
    // BIOS switch.
    uint8_t bios_switch_open;
    char bios_switch_pending[512];
    uint8_t bios_switch_reopen_setup;
    uint8_t bios_switch_during_setup;
    char bios_switch_previous[512];
    uint8_t bios_not_ready_open;
    uint8_t bios_switch_applied;  // a switched BIOS waits for its build; the previous path is kept
    // Jobs.
    uint8_t job_running;
    float job_spinner;   // 0..1
    float job_progress;  // -1 unknown
    char job_title[128];
    char job_status[256];
    char setup_notice[256];
    uint8_t restart_needed;
    uint8_t toolchain_ready;
    uint8_t toolchain_update_offered;
    uint8_t toolchain_keep_current;
    uint8_t toolchain_auto_download;
    char toolchain_zip_path[512];

    // Netplay page state.
    uint8_t netplay_room_text_set;
    int32_t selected_lobby;  // -1 none
    char player_name[64];
    char lobby_server_url[256];
    char host_lobby_name[96];
    char host_port_text[16];
    char endpoint_status[64];
    char netplay_room_text[96];
    uint8_t netplay_launch_pending;
    char join_host[64];
    char join_port[16];
    int32_t room_size;
    uint8_t lobby_setting_byte;
    int32_t lobby_setting_word;  // 10 at start
    uint8_t lobby_setting_pair[2];
    uint8_t play_allowed;
    int32_t netplay_player_limit;
    int32_t netplay_counters[4];
    NetplayPageState netplay_page;  // dialogs, addresses, match settings, chats, report

    uint8_t restore_defaults_confirm;

    // Gamepads of the players.
    int32_t gamepad_instance[launcher_max_players];
    char gamepad_name[launcher_max_players][64];

    BindingCaptureState capture;
    LauncherLabel key_labels[launcher_max_players][launcher_max_buttons];
    LauncherLabel key_labels_alternate[launcher_max_players][launcher_max_buttons];
    LauncherLabel pad_labels[launcher_max_players][launcher_max_buttons];
    LauncherLabel camera_labels[launcher_camera_bindings];
    LauncherLabel hotkey_labels[launcher_hotkeys];
};

// Builds the model: zeroes it, copies the descriptor with its
// normalisations, takes and normalises the settings, picks the console
// profile, identifies the game file and sets the start state. Every
// argument may be null.
void launcher_model_init(LauncherModel* model, const LauncherSettings* settings, const LaunchDescriptor* descriptor,
                         const char* content_path);
// Copies the edited settings over the host's record (when given) and
// remembers the selected ROM in rom.cfg.
void launcher_model_hand_back_settings(LauncherModel* model, LauncherSettings* settings);
void launcher_model_set_page(LauncherModel* model, int page);
void launcher_model_open_controller_page(LauncherModel* model, int player);
const char* launcher_model_get_content_path(const LauncherModel* model);
// The patched ROM when one was prepared, else the selected path.
const char* launcher_model_get_launch_path(const LauncherModel* model);
int launcher_model_content_verified(const LauncherModel* model);
int launcher_model_has_verification_reference(const LauncherModel* model);

int launcher_model_get_disc_slot_count(const LauncherModel* model);
int launcher_model_get_current_disc_slot(const LauncherModel* model);
int launcher_model_get_disc_number(const LauncherModel* model, int slot);
const char* launcher_model_get_disc_label(LauncherModel* model, int slot);
const char* launcher_model_get_disc_slot_path(const LauncherModel* model, int slot);
const char* launcher_model_get_disc_expected_name(const LauncherModel* model, int slot);
int launcher_model_disc_slot_located(const LauncherModel* model, int slot);
int launcher_model_count_located_discs(const LauncherModel* model);

// The content noun of messages: "ROM" when the host gave none.
const char* launcher_model_content_noun(const LauncherModel* model);
// Whether the profile is a disc-based system.
bool launcher_model_is_disc_system(const LauncherModel* model);
