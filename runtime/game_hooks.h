// The one record through which the runtime, the game window, the in-game menu
// and the launch bridge reach the game module. Every slot may be empty; a
// caller tests a slot before it uses it, and an empty record leaves the
// runtime working with its defaults.
#pragma once

#include <cstdint>
#include <cstdio>

union SDL_Event;
struct RuntimeMenuItem;
struct RuntimeMenuItemOps;
struct BindingProfile;

// One row of the game's command-line option table.
struct GameOption {
    const char* name;     // the whole option, such as "--wide"
    uint8_t takes_value;  // the next argument is its value (game_option_output_file: a file it writes)
    const char* help;     // shown after the name in the usage text
};
// takes_value of an option whose value names a file the game writes as the
// run goes (a log): the run checks it with its other outputs before any
// option is applied, so it can never replace an input or share a file.
constexpr uint8_t game_option_output_file = 2;

// One layer of a layered picture; later layers are drawn over earlier ones.
struct PictureLayer {
    const uint32_t* pixels;  // 0xAARRGGBB, alpha 0 = transparent
    int32_t width, height;   // the part of the block to show
    int32_t stride;          // pixels per row, at least width
    int32_t slot;            // window texture slot 0..63
    uint64_t version;        // 0 = upload every time
    float x, y;              // top-left corner in picture pixels
    float scale;             // 0 or less = 1
    int32_t clip_x, clip_y, clip_w, clip_h;  // clip_w or clip_h <= 0: the whole picture
};

struct GameHooks {
    uint64_t user_data;  // passed back as the first argument of every hook
    const uint32_t* (*get_picture)(uint64_t user, int32_t* width, int32_t* height);
    uint32_t view_mode_count;
    int32_t (*get_view_mode)(uint64_t user);
    bool (*set_view_mode)(uint64_t user, int32_t mode);
    const RuntimeMenuItem* menu_items;
    uint64_t menu_item_count;
    const RuntimeMenuItemOps* menu_item_ops;
    void (*config_read)(uint64_t user, const char* key, const char* value);
    void (*config_write)(uint64_t user, FILE* file);
    void (*start)(uint64_t user);
    void (*pre_frame)(uint64_t user);
    void (*frame_end)(uint64_t user);
    const GameOption* options;
    uint64_t option_count;
    bool (*apply_option)(uint64_t user, const char* name, const char* value);
    void (*register_tcp_commands)(uint64_t user);
    void (*input)(uint64_t user, uint8_t* pads);  // the frame's two pad bytes, changed in place
    void (*event)(uint64_t user, const SDL_Event* event, int32_t player);
    uint32_t audio_rate;  // Hz; 0 = the caller's default
    void (*audio_filter)(uint64_t user, int16_t* samples, int32_t count);
    void (*state_loaded)(uint64_t user);
    const BindingProfile* binding_profile;
    bool (*overlay_wants_input)(uint64_t user);
    void (*overlay_draw)(uint64_t user);
    uint64_t reserved;
    int32_t wide_width;     // 256..864 when positive
    uint32_t present_rate;  // pictures per second; 0 = one per emulated frame
    void (*set_subframe_phase)(uint64_t user, double phase);
    uint8_t inbetween_pictures;
    int32_t (*get_layers)(uint64_t user, PictureLayer* layers, int32_t capacity, int32_t* width, int32_t* height);
};

// The game module's getter; null when the build's game supplies no record.
// Defined by the module: only the program's entry calls it, and installs the
// answer into the runtime (vek_use_hooks).
const GameHooks* vek_game_hooks();
