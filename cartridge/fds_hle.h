// High-level conveniences over the cycle-exact drive: automatic disk swap
// (the side the BIOS's disk-ID check asks for, and bumps of a game that
// polls an idle drive) and fast load (the frames in which the disk is read).
#pragma once

#include <cstddef>
#include <cstdint>

// The "FDSH" save-state section.
struct FdsHleState {
    uint8_t auto_swap;
    uint8_t fast_load;
    uint16_t check_address;      // CPU address of the BIOS's disk-ID check (0 none)
    uint16_t pointer_address;    // zero-page pointer to the requested disk ID
    uint8_t zero6[2];
    uint64_t check_cycle;        // CPU cycle of the last read of the check address
    uint8_t check_armed;
    uint8_t activity;            // this frame: 1 disk-ID request, 2 data, 4 rewind
    uint8_t zero18[2];
    uint32_t status_reads;       // $4032 reads this frame
    uint8_t rewinding;
    uint8_t zero25[3];
    int32_t window;              // activity window: frames left
    uint8_t loading;
    uint8_t span_open;
    uint8_t zero34[2];
    int32_t span_start;
    int32_t span_last;
    uint32_t span_loading_frames;
    uint32_t span_quiet_frames;
    uint32_t spans_closed;
    uint32_t id_requests;
    uint8_t swap_state;          // 0 none, 1 eject pending, 2 insert pending
    uint8_t swap_wait;           // frames before the insert
    uint8_t target_side;
    uint8_t bump_armed;
    uint8_t consecutive_bumps;
    uint8_t user_swapped;
    uint8_t ejected_side;        // 255: the drive was empty
    uint8_t zero67;
    uint16_t polling_frames;
    uint16_t quiet_frames;
    uint32_t swaps_done;
    uint32_t bumps_done;
};
static_assert(sizeof(FdsHleState) == 80);
static_assert(offsetof(FdsHleState, check_cycle) == 8);
static_assert(offsetof(FdsHleState, window) == 28);
static_assert(offsetof(FdsHleState, span_start) == 36);
static_assert(offsetof(FdsHleState, swap_state) == 60);
static_assert(offsetof(FdsHleState, polling_frames) == 68);
static_assert(offsetof(FdsHleState, bumps_done) == 76);

extern FdsHleState fds_hle;

struct FdsHleStatus {
    uint8_t auto_swap_active;
    uint8_t fast_load_active;
    uint8_t auto_swap_refused;
    uint8_t fast_load_refused;
    const char* auto_swap_reason;
    const char* fast_load_reason;
    const char* auto_swap_source;
    const char* fast_load_source;
    uint8_t id_check_usable;
};

struct FdsHleStats {
    uint8_t auto_swap;
    uint8_t fast_load;
    uint8_t check_known;
    uint8_t loading;
    int32_t pending_target;
    uint32_t swaps;
    uint32_t bumps;
    uint32_t spans;
    uint32_t id_requests;
};
static_assert(sizeof(FdsHleStats) == 24);

// Setting sources, in the order the first given one wins.
enum FdsHleSource { fds_hle_toggle_source, fds_hle_cli, fds_hle_env, fds_hle_settings, fds_hle_game_toml,
                    fds_hle_source_count };
constexpr uint8_t fds_hle_not_given = 0x80;

// What the runtime main found out about the BIOS and the image.
struct FdsHleAnchor {
    uint16_t check_address;
    uint8_t pointer_address;
    uint32_t side_count;
    uint32_t readable_sides;     // sides with a readable disk header
};

bool fds_hle_parse_words(const char* text, uint8_t settings[2], const char** bad_word, size_t* bad_length);
void fds_hle_set_source(int source, const uint8_t settings[2]);
void fds_hle_set_anchor(const FdsHleAnchor& anchor);
void fds_hle_resolve();
void fds_hle_set_setting(int setting, uint8_t value);
// Turns the setting (0 auto-swap, 1 fast-load) the other way through the
// toggle source, which outranks every other; answers the status text.
const char* fds_hle_toggle(int setting);
// The source bytes, one row per FdsHleSource.
const uint8_t (*fds_hle_sources())[2];
const FdsHleStatus& fds_hle_status();
// Counts the resolutions of the settings: a change of them shows as a new
// value.
uint32_t fds_hle_settings_generation();
const char* fds_hle_status_text();
bool fds_hle_loading();
bool fds_fast_load_active();
void fds_hle_stats(FdsHleStats& out);

// Hooks of the drive, the board and the frame runner.
void fds_hle_power_on();
void fds_hle_id_check(uint16_t address);
// Whether a read within `reach` bytes of address may be one the disk-ID
// check above watches (the check address and the byte after it): reads
// farther away may skip it.
inline bool fds_hle_watches_near(uint16_t address, uint16_t reach) {
    return fds_hle.check_address && uint16_t(address - fds_hle.check_address + reach) <= 2 * reach + 1;
}
void fds_hle_end_frame();
void fds_hle_cancel();
void fds_hle_note_status_read();
void fds_hle_note_data();
void fds_hle_note_transfer();
void fds_hle_note_rewind();
void fds_hle_note_scanning();
uint64_t fds_hle_hash(uint64_t seed);
// A side's raw track starts with a readable disk-info block.
bool fds_side_has_disk_header(const uint8_t* track, uint32_t length, uint32_t* mark = nullptr);
