// The wide scene of one frame: the native background in two passes (behind
// and in front of behind-background sprites), the playfield canvas that
// reaches into the rink memory beyond the console's picture, and the sprite
// and object groups, each an image drawn at its own (gliding) position.
// Built from the frame's capture, the game values and objects the frame end
// read, and the game's PRG; never from the live PPU.
#pragma once

#include <cstdint>
#include <vector>

#include "game/vek_glide.h"

constexpr int group_image_width = 272;
constexpr int group_image_height = 256;
constexpr int max_groups = 48;

struct SpriteGroup {
    uint8_t behind;
    uint8_t glide;
    GlideOffsets offsets;
    int32_t depth;
    int32_t x1, y1, x2, y2;  // screen coordinates of the game's camera, x2 and y2 exclusive
    int32_t draw_order;
    int32_t object;  // -1 for a sprite group
    uint8_t screen_fixed;
    uint32_t image[group_image_width * group_image_height];  // origin at (x1, y1)
};

// The flicker log's view of an object in this scene.
struct ObjectRecord {
    bool drawn;
    float start_x, start_y, end_x, end_y;  // world position plus the glide offsets
    int kind;                              // 0 -, 1 the game's id, 2 recomputed, 3 last seen
    int id;
};

struct WideScene {
    bool valid = false;
    uint64_t build = 0;   // also the layers' version
    int64_t frame = -1;   // module frame of the last build, -1 none
    int32_t margin = 0;   // smooth_margin of the last build
    bool rink_known = false;
    bool objects_drawn = false;
    int f = 0, width = 0;  // scene margin and width (2 f + 256)
    int canvas_top = 0, canvas_rows = 0;  // first canvas row (screen line) and count; 0 rows = no canvas
    std::vector<uint32_t> back_native, front_native;  // 256 x 240
    std::vector<uint32_t> back_canvas, front_canvas;  // width x canvas_rows
    bool claimed[64] = {};
    int unclaimed = 0;
    int unclaimed_entries[64] = {};
    int behind_groups = 0;
    int group_count = 0;
    SpriteGroup groups[max_groups];
    int draw_list[max_groups] = {};
    ObjectRecord objects[16] = {};
};
extern WideScene vek_scene;

void vek_build_wide_scene();
// The 320 x 304 ownership map: screen (x, y) at (x + 32, y + 33); false
// (and nothing written) outside the map.
bool vek_scene_owner_cell(int x, int y, int** cell);
