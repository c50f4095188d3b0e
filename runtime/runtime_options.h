// What one run was asked to do: every option of the command line, kept as
// given (paths point into argv). The runtime's services read it; the parser
// that fills it is the program's entry's.
#pragma once

#include <cstdint>
#include <vector>

// FIRST:LAST; a negative last means no end.
struct FrameRange {
    int64_t first = 0;
    int64_t last = -1;
};

struct SaveStateRequest {
    int64_t frame;
    const char* path;
};

struct FdsEventRequest {
    int64_t frame;
    char action;  // 'E' eject, 'I' insert, 'S' select, 'A' action
    int side;     // -1 none
};

// The disk-system settings of the command line.
struct FdsCommandLine {
    const char* bios = nullptr;
    bool boot_disk_given = false;
    int boot_disk = 0;         // -1 none
    int profile = 0;           // 0 mesen, 1 mesen2, 2 hardware
    int crc_mode = 0;          // 0 computed, 1 mesen
    bool crc_check = false;
    bool write_protect = false;
    int write_at = 0;          // 0 head, 1 mesen
    const char* import_ips = nullptr;
    const char* export_ips = nullptr;
    const char* hle_words = nullptr;
    std::vector<FdsEventRequest> events;
};

struct RuntimeOptions {
    bool headless = false;     // a test option was given
    const char* rom_path = nullptr;

    bool interp_only = false;
    int align = 0;
    int scale = 0;
    bool no_save = false;
    const char* save_file = nullptr;
    const char* datach_save_file = nullptr;
    const char* barcode = nullptr;
    int64_t barcode_frame = 0;
    uint32_t barcode_module_cycles = 1000;
    int ram_init = 0;          // RamInitMode
    int region = -1;           // -1 not given
    int extra_scanlines = -1;  // -1 not given
    int console_kind = -1;     // -1 not given
    int zapper_port = -1;      // -1 not given
    const char* zapper_input = nullptr;

    int64_t frames = 600;
    bool frames_given = false;
    bool acccoin = false;
    int spam_page = -1;        // -1 off
    int spam_row = 0;
    uint32_t spam_seed = 1;
    bool spam_no_dpad = false;
    const char* input_script = nullptr;  // --input or --window-input
    bool realtime = false;

    const char* hash_out = nullptr;
    int64_t trace_frame = -1;
    const char* trace_out = nullptr;
    const char* screenshot = nullptr;
    int64_t shot_every = 0;
    int64_t state_frame = -1;
    const char* state_out = nullptr;
    int64_t mem_frame = -1;
    const char* mem_out = nullptr;
    const char* wav_out = nullptr;
    const char* frame_log = nullptr;
    bool frame_log_mesen = false;
    FrameRange frame_log_frames;
    const char* ring_out = nullptr;
    FrameRange ring_frames;
    const char* miss_log = nullptr;
    const char* capture_log = nullptr;
    const char* ram_view_list = nullptr;
    std::vector<SaveStateRequest> save_states;
    const char* load_state = nullptr;

    bool replay_exact = false;
    int replay_view = -1;      // -1 not given
    bool replay_video_given = false;
    int replay_video[4] = {};  // mode, width, drawable width, drawable height
    const char* present_out = nullptr;
    int64_t present_every = 0;
    int present_size[2] = {};  // 0 0: not given
    const char* mods_root = nullptr;
    FdsCommandLine fds;
};
