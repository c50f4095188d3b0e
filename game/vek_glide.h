// Player glide: instead of hopping by the game's whole-pixel steps, a moving
// sprite group (or game object) is drawn between where it was and where it
// is, across the frame interval.
#pragma once

#include <cstdint>

struct GlideTracker {
    float applied_x, applied_y;
    float drawn_x, drawn_y;
    int8_t moves_x[4], moves_y[4];  // newest first
    uint8_t move_count;             // 0..4
};

struct GlideOffsets {
    float start_x, end_x, start_y, end_y;
};

// One frame's move of a tracked thing; char_glide 2 draws it where the game
// has it and moves on by its last move.
GlideOffsets vek_glide_step(GlideTracker& tracker, int dx, int dy, int char_glide);

// Per-OAM-slot glide of this frame's sprites (the normal picture).
struct SpriteGlide {
    int8_t moved_x[64], moved_y[64];
    uint8_t gliding[64];
    GlideOffsets offsets[64];
};
extern SpriteGlide vek_sprite_glide;

// The grouping of this frame's sprites into moving objects and their glide
// step; dx, dy the frame's scroll change. Returns the number of sprites that
// glided.
int vek_sprite_glide_step(const uint8_t* oam, bool sprite16, int dx, int dy, int char_glide);
void vek_sprite_glide_reset();
