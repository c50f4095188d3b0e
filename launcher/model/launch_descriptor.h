// The two plain records that cross the boundary between a host program and
// the launcher: what the host offers (LaunchDescriptor, read only) and the
// user's settings (LauncherSettings, copied in at start and handed back at
// the end), with the small records and callbacks they carry. Every member
// may be zero or null: that feature is then not offered. The field order is
// the interface shared with hosts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/launcher_mod_provider.h"

// The settled netplay match: the service fills it, the launcher carries it.
struct NetplayMatch {
    uint32_t active;  // a match was settled
    int32_t seat;
    uint8_t carried_a[132];
    uint32_t session;
    uint8_t carried_b[104];
};
static_assert(offsetof(NetplayMatch, session) == 140);
static_assert(sizeof(NetplayMatch) == 248);

// One disc of a multi-disc game.
struct DiscSlotInfo {
    int32_t disc_number;       // below 1: the slot's position + 1
    const char* label;         // null or empty: "Disc %d"
    const char* default_file;  // the slot counts only when this is non-empty
};

// What the host's describe_disc callback writes about a disc image.
struct DiscDescription {
    char serial[16];
    char region[8];
    int32_t recognised;
    int32_t layout_word_1;  // non-zero: the disc layout suits netplay
    int32_t layout_word_2;  // low byte: netplay may start
    int32_t word_3;
    char title[65];
    char note[160];
    uint8_t reserved[3];
    int32_t word_4;
    int32_t close_request;  // non-zero: the launcher is to close
};
static_assert(offsetof(DiscDescription, recognised) == 24);
static_assert(offsetof(DiscDescription, title) == 40);
static_assert(offsetof(DiscDescription, note) == 105);
static_assert(offsetof(DiscDescription, word_4) == 268);
static_assert(sizeof(DiscDescription) == 276);

// What the host's BIOS callbacks answer about a BIOS file.
struct BiosStatusInfo {
    int32_t usable;
    int32_t second_word;
    char text[160];
    int32_t needs_build;  // not yet compiled into the build
    int32_t not_needed;   // the selected content needs no BIOS
};
static_assert(offsetof(BiosStatusInfo, needs_build) == 168);
static_assert(sizeof(BiosStatusInfo) == 176);

// What the host's memory-card check answers about a card image.
struct MemcardCheck {
    int32_t formatted;
    int32_t second_word;
    uint8_t block_used[15];  // blocks 1..15
};
static_assert(offsetof(MemcardCheck, block_used) == 8);
static_assert(sizeof(MemcardCheck) == 24);

// A Transfer Pak cartridge as the host describes it; the launcher keeps it
// whole for the Transfer Pak section and reads nothing inside.
struct PakCartInfo {
    uint8_t bytes[152];
};
static_assert(sizeof(PakCartInfo) == 152);

// One row of the host's known-dump list. Hash texts are hex, any case.
struct KnownDump {
    const char* name;
    const char* sha256;
    const char* sha1;
    const char* crc32;
    int32_t accepted;  // a dump the build runs
    const char* note;  // appended to the wrong-dump message
};

// The host's memory-card service (its inner working is the host's).
struct CardServiceRequest;
struct CardServiceCard;
struct CardServiceTable {
    uint32_t version;  // used only when 1
    void* (*create)();
    void (*destroy)(void* handle);
    CardServiceCard* (*get_card)(void* handle, int32_t slot);
    int (*run)(void* handle, CardServiceRequest* request, char* error, int32_t error_size);
    const char* (*entry_text)(void* handle, int location);
};
static_assert(offsetof(CardServiceTable, create) == 8);
static_assert(offsetof(CardServiceTable, entry_text) == 40);

struct LauncherSettings;
struct NetplayLobbyInfo;
struct NetplayAutomatchStatus;
struct NetplayHostAddress;
struct NetplayMember;
struct NetplayOnlinePlayer;
struct NetplayChatLine;
struct NetplayQueueInfo;
struct NetplayMatchOffer;
struct NetplayLobbyMod;

// The host's netplay service: user data first, passed back as the first
// argument of every operation; any slot may be null (not supported).
struct NetplayServiceTable {
    void* user;
    // What the launcher model itself asks at start.
    const char* (*lobby_server_default)(void* user);
    const char* (*player_name_default)(void* user);
    int (*join_launch)(void* user, int launch_code);
    int (*room_size_default)(void* user);
    int (*play_allowed_now)(void* user);
    int (*player_limit)(void* user, int online);
    int (*play_allowed_start)(void* user);
    // What the netplay pages and the launcher entry call.
    const char* (*lobby_server_url)(void* user);
    void (*set_lobby_server_url)(void* user, const char* url);
    void (*connect)(void* user);
    int (*is_connected)(void* user);
    void (*poll)(void* user);
    void (*set_player_name)(void* user, const char* name);
    void (*request_lobby_list)(void* user);
    int (*lobby_count)(void* user);
    int (*get_lobby)(void* user, int index, NetplayLobbyInfo* out);
    int (*detect_local_address)(void* user, char* buffer, int size);
    int (*get_public_address)(void* user, char* buffer, int size);
    int (*create_lobby)(void* user, const char* name, const char* host_address, const char* password,
                        const LauncherSettings* settings, int lan, int max_players);
    int (*join_lobby)(void* user, const NetplayLobbyInfo* lobby, const char* password, const char* bind_address);
    void (*leave_lobby)(void* user);
    int (*in_lobby)(void* user);
    int (*is_host)(void* user);
    int (*member_count)(void* user);
    int (*get_member)(void* user, int index, NetplayMember* out);
    int (*move_member)(void* user, int from_seat, int to_seat);
    void (*set_start_option)(void* user, int option);
    int (*start_match)(void* user, const LauncherSettings* settings);
    int (*has_pending_launch)(void* user);
    void (*consume_launch)(void* user);
    int (*get_pending_launch)(void* user, NetplayMatch* out);
    int (*get_host_address)(void* user, int index, NetplayHostAddress* out);
    void (*kick)(void* user, int seat);
    const char* (*last_error_code)(void* user);
    void (*clear_error)(void* user);
    int (*input_delay)(void* user);
    void (*set_input_delay)(void* user, int frames);
    int (*room_capacity)(void* user);
    int (*rollback_enabled)(void* user);
    void (*set_rollback_enabled)(void* user, int enabled);
    int (*input_prediction)(void* user);
    void (*set_input_prediction)(void* user, int frames);
    int (*multitap_analog)(void* user);
    void (*set_multitap_analog)(void* user, int enabled);
    int (*is_connecting)(void* user);
    int (*tandem_available)(void* user);
    int (*lobby_kind)(void* user);
    void (*set_lobby_kind)(void* user, int kind);
    int (*lobby_mod_count)(void* user);
    int (*get_lobby_mod)(void* user, int index, NetplayLobbyMod* out);
    int (*start_option_query)(void* user, int option);
    int (*request_seat)(void* user, int seat);
    int (*request_swap)(void* user, int seat);
    int (*get_swap_request)(void* user, char* name, int name_size, int* seat);
    void (*answer_swap)(void* user, int swap);
    int (*swap_state)(void* user);
    void (*clear_swap_state)(void* user);
    int (*spectators_allowed)(void* user);
    void (*set_spectators_allowed)(void* user, int allowed);
    int (*spectators_enabled)(void* user);
    int (*spectator_slot_count)(void* user);
    int (*first_spectator_seat)(void* user, int reserved);
    void (*set_memcard_offer)(void* user, int local_state, int offer);
    int (*guest_cards_allowed)(void* user);
    void (*set_guest_cards_allowed)(void* user, int allowed);
    int (*send_room_chat)(void* user, const char* text);
    int (*room_chat_line_count)(void* user);
    int (*get_room_chat_line)(void* user, int index, NetplayChatLine* out);
    int (*host_can_spectate)(void* user);
    int (*online_player_count)(void* user);
    int (*get_online_player)(void* user, int index, NetplayOnlinePlayer* out);
    int (*send_server_chat)(void* user, const char* text);
    int (*server_chat_line_count)(void* user);
    int (*get_server_chat_line)(void* user, int index, NetplayChatLine* out);
    int (*validate_name)(void* user, const char* name);
    int (*sign_in_available)(void* user);
    int (*start_sign_in)(void* user);
    int (*sign_in_state)(void* user);
    const char* (*account_display_name)(void* user);
    const char* (*account_handle)(void* user);
    const char* (*sign_in_error)(void* user);
    void (*sign_out)(void* user);
    int (*set_account_display_name)(void* user, const char* name);
    int (*report_message)(void* user, const char* const* message_ids, int count, const char* reason, const char* note);
    void (*set_blocked_accounts)(void* user, const char* ids);
    void (*set_list_scope)(void* user, int scope);
    int (*queue_count)(void* user);
    int (*get_queue)(void* user, int index, NetplayQueueInfo* out);
    int (*join_automatch)(void* user, const char* queue_id);
    int (*match_state)(void* user);
    int (*get_match_offer)(void* user, NetplayMatchOffer* out);
    void (*answer_match)(void* user, int accept);
    const char* (*matchmaking_message)(void* user);
    int (*connection_type_count)(void* user);
    const char* (*get_connection_type)(void* user, int index, int* id);
    int (*connection_type)(void* user);
    void (*set_connection_type)(void* user, int id);
    int (*set_max_players)(void* user, int players);
    void (*enable_option_b)(void* user, int enable);
    void (*match_relay)(void* user, char* buffer, int size);
    void (*set_can_play)(void* user, int can_play);
    int (*has_public_endpoint)(void* user, int reserved);
    void (*enable_option_a)(void* user, int enable);
    // The automatch queue as the footer shows it: non-zero when out was written.
    int (*automatch_status)(void* user, NetplayAutomatchStatus* out);
    void (*leave_automatch)(void* user);
    // The launcher entry's netplay hand-off road.
    int (*settle_match)(void* user, NetplayMatch* out);
    const char* (*match_error_text)(void* user);
};

// A host job's progress report (the launcher's job_progress_callback): a
// fraction 0..1 (-1 unknown) and a status text; 0 asks the job to stop.
using LauncherProgressFunction = int (*)(void* job, const char* text, float fraction);

// The host's callbacks, one type each (the descriptor offers them, the
// model keeps copies).
using DescribeDiscFunction = int (*)(const char* path, DiscDescription* out);
using AttachSbiFunction = int (*)(const char* disc_path, const char* sbi_path, char* out_path, int out_size,
                                  char* notice, int notice_size);
using MemcardCheckFunction = int (*)(const char* card_path, MemcardCheck* out);
using ValidateBiosFunction = int (*)(const char* bios_path, BiosStatusInfo* out);
using DescribeBiosFunction = int (*)(void* user, const char* bios_path, const char* content_path, BiosStatusInfo* out);
using StoreSelectionFunction = void (*)(void* user, const char* rom_path, const char* bios_path);
using StoreDiscSelectionFunction = void (*)(void* user, const char* const* slot_paths, int count,
                                            const char* bios_path);
using PrepareDiscFunction = int (*)(const char* input, char* output, int output_size, char* message, int message_size);
// A disc prepare with progress, a rebuild or an FMV job.
using HostJobFunction = int (*)(const char* input, char* output, int output_size, char* message, int message_size,
                                LauncherProgressFunction progress, void* job);
using PrepareBiosFunction = int (*)(const char* input, char* message, int message_size,
                                    LauncherProgressFunction progress, void* job);
using EnsureToolchainFunction = int (*)(int mode, const char* zip_path, char* message, int message_size,
                                        LauncherProgressFunction progress, void* job);
using ToolchainDescribeFunction = int (*)(char* text_1, int size_1, char* text_2, int size_2);
using DescribePakFunction = int (*)(const char* rom_path, const char* save_path, PakCartInfo* out);
using DescribeUnknownDumpFunction = int (*)(void* user, const uint8_t* data, size_t size, char* text, int text_size);

struct LaunchDescriptor {
    const char* title;
    const char* region_text;
    uint32_t builtfrom_crc32;
    int32_t builtfrom_crc32_present;
    const uint8_t (*builtfrom_sha256)[32];
    int64_t builtfrom_sha256_count;
    const char* const* builtfrom_sha1;  // hex texts
    int64_t builtfrom_sha1_count;
    int32_t widescreen_offered;
    int32_t max_players;
    int32_t msu1_supported;
    const char* msu1_text;
    const char* msu1_patch_path;
    const char* save_path;
    const char* system_name;
    const char* platform_id;
    const char* config_path;
    const char* config_path_2;
    int32_t port_types_offered;
    int32_t analog_pads_allowed;
    int32_t default_port_type;
    int32_t tpak_section_offered;
    int32_t aspect_mask;
    int32_t window_size_offered;
    int32_t renderer_choice_offered;
    int32_t internal_resolution_offered;
    int32_t antialiasing_offered;
    int32_t texture_filter_offered;
    int32_t screen_model_offered;
    int32_t presentation_target_offered;
    int32_t sample_rate_offered;
    int32_t skip_fmvs_offered;
    int32_t video_flag_c;
    int32_t needs_bios;
    int32_t deadzone_steps;
    const char* content_noun;
    const char* const* languages;
    int32_t language_count;
    DescribeDiscFunction describe_disc;
    MemcardCheckFunction memcard_check;
    const char* boxart_path;
    const char* const* aspect_names;
    int32_t aspect_count;
    int32_t aspect_experimental;
    const char* const* audio_devices;
    int32_t audio_device_count;
    const char* const* renderer_names;
    int32_t renderer_name_count;
    const char* const* renderer_ids;
    const char* renderer_note;
    int32_t pak_count;
    DescribePakFunction describe_pak_cartridge;
    int32_t keyboard_table_hidden;
    int32_t mouse_supported;
    int32_t integer_scaling_offered;
    int32_t hd_pack_offered;
    const char* identity_text_path;
    const char* host_text_b;
    const char* identity_save_path;
    const char* host_text_c;
    int32_t identity_save_size;
    int32_t identity_offset;
    int32_t zapper_present;
    int32_t solar_sensor;
    int32_t adaptive_aspect_offered;
    int32_t netplay_enabled;
    const NetplayServiceTable* netplay_service;
    int32_t netplay_launch_code;
    const char* netplay_launch_text;
    int32_t force_setup;
    ValidateBiosFunction validate_bios;
    PrepareDiscFunction prepare_disc;
    const char* prepare_disc_button;
    const char* prepare_disc_note;
    const char* rom_cfg_path;
    StoreSelectionFunction store_selection;
    void* store_selection_user;
    const PlinthLauncherCModProvider* mod_catalog;
    int32_t motion_supported;
    int32_t sharp_filter_offered;
    int32_t affine_smoothing_offered;
    const char* const* screen_layouts;
    int32_t screen_layout_count;
    int32_t prepare_uses_selection;
    const char* prepare_disc_title;
    const char* prepare_disc_text;
    const char* prepare_disc_done_text;
    HostJobFunction prepare_disc_with_progress;
    HostJobFunction rebuild_game;
    int32_t rebuild_after_prepare;
    int32_t restart_after_build;
    const char* rebuild_text;
    const char* rebuild_done_text;
    HostJobFunction optimize_fmv;
    const char* optimize_fmv_text_1;
    const char* optimize_fmv_text_2;
    HostJobFunction apply_fmv_timing;
    const char* apply_fmv_timing_text_1;
    const char* apply_fmv_timing_text_2;
    int32_t prepare_required;
    int32_t toolchain_step;
    int (*toolchain_present)();
    EnsureToolchainFunction ensure_toolchain;
    int32_t rewind_offered;
    int32_t vsync_offered;
    int32_t jobs_enabled;
    ToolchainDescribeFunction toolchain_describe;
    const char* (*toolchain_hint)();
    const char* aspect_label;
    const char* aspect_note;
    const LauncherSettings* defaults;
    int32_t shortcut_mode_host;
    const char* host_mode_text;
    const char* credits_text;
    int32_t host_input_in_settings;
    const char* const* assist_names;
    int32_t assist_count;
    int32_t identity_offered;
    const char* identity_label;
    int32_t shader_presets_offered;
    int32_t fmv_filter_offered;
    const int32_t* assist_default_keys;  // 8 entries
    const int32_t* assist_default_pads;  // 8 entries
    int32_t fast_forward_min;
    int32_t fast_forward_max;
    int32_t rom_patch_supported;
    const char* rom_patch_hint;
    const char* patch_cache_dir;
    const char* patched_sha1_expected;
    const DiscSlotInfo* disc_slots;
    int32_t disc_slot_count;
    const char* window_icon_path;
    StoreDiscSelectionFunction store_disc_selection;
    int32_t virtual_stylus_supported;
    AttachSbiFunction attach_sbi;
    int32_t frame_blending_offered;
    int32_t run_ahead_offered;
    int32_t display_aspect_offered;
    int32_t opened_in_game;
    int32_t open_launcher_hotkey;
    int32_t scanlines_offered;
    const char* const* netplay_views;
    int32_t netplay_view_count;
    const char* const* content_patterns;
    int32_t content_pattern_count;
    const char* content_filter_label;
    const char* bios_label;
    const char* const* bios_patterns;
    int32_t bios_pattern_count;
    const char* bios_filter_label;
    DescribeBiosFunction describe_bios;
    void* describe_bios_user;
    int32_t host_takes_selection;
    const char* const* internal_resolution_names;
    const int32_t* internal_resolution_values;
    int32_t internal_resolution_count;
    const char* internal_resolution_note;
    int32_t render_thread_offered;
    void (*netplay_mode_changed)(int entered);
    PrepareBiosFunction prepare_bios;
    const char* prepare_bios_title;
    const char* prepare_bios_text;
    const char* prepare_bios_button;
    const char* prepare_bios_status;
    const char* bios_ready_text;
    int32_t chord_slot;  // 1-based
    const char* const* texture_filter_names;
    const int32_t* texture_filter_values;
    int32_t texture_filter_count;
    const KnownDump* known_dumps;
    int32_t known_dump_count;
    const char* known_dump_note;
    DescribeUnknownDumpFunction describe_unknown_dump;
    void* describe_unknown_dump_user;
    int32_t fast_forward_unit;
    int32_t selection_locked;
    const char* artwork_base;
    int32_t quick_mods_offered;
    int32_t linear_filter_hidden;
    const CardServiceTable* card_service;
    int32_t vrr_offered;
    int32_t present_thread_offered;
    int32_t memcard_slot_limit;
};

constexpr int launcher_max_players = 8;
constexpr int launcher_max_buttons = 24;
constexpr int launcher_assist_slots = 8;

struct LauncherSettings {
    int32_t video_backend;
    int32_t window_scale;
    int32_t fullscreen;  // 0 Off, 1 Borderless, 2 Exclusive
    int32_t ignore_aspect_ratio;
    int32_t linear_filter;
    int32_t widescreen_fixed;
    int32_t audio_enabled;
    int32_t sample_rate;                            // Hz
    int32_t volume;                                 // 0..100
    int32_t player_source[launcher_max_players];    // 0 none, 1 keyboard, 2 gamepad
    int32_t player_deadzone[launcher_max_players];  // percent
    int32_t skip_launcher;
    int32_t msu1_enabled;
    char msu1_folder[512];
    int32_t port_type[launcher_max_players];
    int32_t aspect_index;
    int32_t window_width;
    int32_t renderer_index;
    int32_t supersampling;
    int32_t antialiasing;
    int32_t texture_filter;
    int32_t screen_model;
    int32_t frame_interpolation;
    int32_t presentation_target;  // frames a second; 0 the display's refresh
    int32_t hq_spu;
    int32_t skip_fmvs;
    int32_t spare_toggle;
    int32_t language_index;
    char bios_path[512];  // "" the built-in replacement BIOS
    char memcard_path[2][512];
    int32_t memcard_enabled[2];
    char audio_device[128];  // "" the system default
    char tpak_rom_path[4][512];
    char tpak_save_path[4][512];
    int32_t tpak_state[4];  // 1 on, -1 off, 0 on when a ROM path is set
    int32_t keyboard_mouse;
    float mouse_sensitivity;
    int32_t mouse_invert_x;
    int32_t mouse_invert_y;
    int32_t mouse_button[3];  // -1 none
    int32_t integer_scaling;
    int32_t hd_pack_enabled;
    char hd_pack_folder[512];
    int32_t cells;
    int32_t adaptive_aspect;
    char player_name[64];
    NetplayMatch netplay_match;
    char gamepad_guid[launcher_max_players][40];
    float gyro_sensitivity;
    int32_t sharp_fractional;
    int32_t affine_smoothing;
    char solar_postal_code[16];
    char solar_country[8];
    int32_t solar_fixed;
    int32_t solar_level;
    int32_t solar_full_sun;  // W/m2
    int32_t screen_layout;
    int32_t multitap;
    int32_t multitap_analog;
    int32_t assist_tools_enabled;
    int32_t key_binds[launcher_max_players][launcher_max_buttons];
    int32_t pad_binds[launcher_max_players][launcher_max_buttons];
    int32_t fast_forward_speed;  // in units of 1/fast_forward_unit
    int32_t assist_key_binds[launcher_assist_slots];
    int32_t assist_pad_binds[launcher_assist_slots];
    int32_t rewind_buffer;    // snapshots kept
    int32_t rewind_interval;  // frames between snapshots
    char identity_name[64];
    char shader_preset[512];
    int32_t fmv_filter;  // 1 Nearest, 2 Bilinear, 3 Sharp, 4 Bicubic
    int32_t vsync_mode;  // 1 On, 2 Off, 3 Adaptive, 4 VRR
    int32_t rom_patch_enabled;
    char rom_patch_path[512];
    char patched_source_path[512];
    char patched_sha1[41];
    char patched_crc32[9];
    int32_t rewind_enabled;
    int32_t disc_number;     // 1-based
    int32_t virtual_stylus;  // 1 on, -1 off
    int32_t frame_blending;
    int32_t run_ahead;  // frames 0..4
    char renderer_id[64];
    int32_t gamepad_device[launcher_max_players];  // device index + 1; 0 none
    int32_t scanlines;
    int32_t scanline_strength;  // percent 1..100
    int32_t netplay_view;
    int32_t internal_resolution;
    int32_t zapper_mouse;      // 1 yes, -1 no
    int32_t zapper_crosshair;  // 1 yes, -1 no
    int32_t render_thread;
    int32_t present_thread;
    int32_t frame_generation;
    int32_t shortcut_mode;  // 0 hold, 1 toggle
};
// The host and the launcher share this layout.
static_assert(offsetof(LauncherSettings, bios_path) == 704);
static_assert(offsetof(LauncherSettings, netplay_match) == 7108);
static_assert(offsetof(LauncherSettings, key_binds) == 7740);
static_assert(offsetof(LauncherSettings, shortcut_mode) == 11168);
static_assert(sizeof(LauncherSettings) == 11172);
