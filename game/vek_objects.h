// The game's object table (players, goalies, puck and others) read from CPU
// RAM, the game's metasprites and skater animation tables in PRG, and each
// object's glide between frames.
#pragma once

#include <cstdint>

#include "game/vek_glide.h"

constexpr int vek_object_count = 16;

struct GameObject {
    uint8_t id;  // metasprite id, 0 = not shown
    uint8_t screen_y, screen_x, attributes;
    uint8_t action, direction, frame;
    uint8_t extra;  // object 0 only
    int32_t world_x, world_y;
};

struct ObjectTable {
    bool valid;
    GameObject objects[vek_object_count];
};

// Read together with the game values: next = just read, current = the frame
// before (the one the picture shows).
struct ObjectTables {
    ObjectTable next, current;
};
extern ObjectTables vek_objects;

// Per object, from the frame end.
struct ObjectTracking {
    GlideTracker tracker[vek_object_count];
    GlideOffsets offsets[vek_object_count];
    uint8_t flash_frames[vek_object_count];  // since a skater last showed the flash palette
    uint8_t last_id[vek_object_count];
};
extern ObjectTracking vek_object_tracking;

struct MetaspriteSprite {
    uint8_t y;
    int32_t x;
    uint8_t tile, attribute;
    uint8_t recolourable;
};

void vek_read_objects();
void vek_objects_reset();
// The frame end's step: glide, last ids and flash counters.
void vek_objects_step(int char_glide);
bool vek_is_skater(int object);
int vek_side_palette(int object);  // odd skaters palette 0, even palette 1
// A skater's metasprite id from the animation tables; 0 = none.
int vek_skater_animation_id(const GameObject& object);
// Decodes metasprite id at (y, x) with the attributes; with clip, sprites
// whose X falls outside 0..255 are left out. Returns 0..64 sprites.
int vek_metasprite(int id, uint8_t attributes, int y, int x, bool clip, MetaspriteSprite* out);
