/*
 * Builds the picture data for one captured frame: the background extended beyond its edges, and
 * the sprites split into groups that each have their own image, box and glide offsets.
 * vek_build_wide_scene runs the steps in order. Sprites explained by a known game object are
 * claimed first; the rest are grouped from the captured sprite entries, and objects are then drawn
 * afresh from their world positions. Groups are sorted before any pixel is drawn, because drawing
 * consults their order. The scene, the owner map and the object drafts are shared static state,
 * and valid turns true only when every step has succeeded.
 */
#include "game/vek_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/vek_capture.h"
#include "game/vek_flash_colours.h"
#include "game/vek_game_values.h"
#include "game/vek_objects.h"
#include "game/vek_rink.h"
#include "game/vek_settings.h"
#include "game/vek_tracking.h"

WideScene vek_scene;

namespace {

constexpr int map_width = 320, map_height = 304;
// Moves picture positions into the map, which thus spans x from -32 to 287 and y from -33 to 270,
// leaving room for sprites shifted past the edges.
constexpr int map_left = 32, map_top = 33;
// Holds for each cell the index of the sprite group that took it first, or -1. It is reset in
// every build.
int owner_map[map_width * map_height];

constexpr uint8_t mask_sprites = 0x10;
constexpr uint32_t opaque_black = 0xFF000000u;
// From 12 unclaimed sprites on, group_sprites keeps only the status sprites.
constexpr int too_many_unclaimed = 11;

int signed9(int value) { return (value & 0x100) ? (value & 0x1FF) - 512 : value & 0x1FF; }

// Sprite bytes are Y, tile, attributes and X; the low two attribute bits choose the palette.
bool status_sprite(const uint8_t* s) { return (s[2] & 3) == 3 && s[0] <= 39; }

bool rink_usable(const GameValues& v) {
    const VekFrameState& s = vek_state;
    return vek_active.wide > 0 && vek_values_show_rink(v) && s.top == 0 && s.bottom == 240 && v.camera_y <= 63;
}

// Claiming and drawing objects must both use this test: a claimed sprite is left out of the sprite
// groups, so it would vanish if its object were not drawn.
bool objects_allowed(const GameValues& v) { return v.valid && v.mode != 9 && v.mode != 11; }

// In the front layer 0 means nothing is there. Real pixels get full alpha, which keeps opaque
// black distinct from empty.
void build_native(const FrameCapture& c, WideScene& w) {
    w.back_native.resize(vek_pixels);
    w.front_native.resize(vek_pixels);
    for (int i = 0; i < vek_pixels; ++i) {
        w.back_native[i] = c.background[i] | 0xFF000000u;
        w.front_native[i] = c.opaque[i] ? c.background[i] | 0xFF000000u : 0;
    }
}

// A learned colour in the palette of the first qualifying frame shows in
// this frame's palette (the game fades and recolours the rink).
uint32_t recoloured(const FrameCapture& c, uint32_t colour) {
    if (!vek_rink.has_snapshot) return colour;
    // Finds the colour's place in the snapshot and takes the same place in the current palette: a
    // match at entry 5 gives palette[5]. The first match wins, and a colour found nowhere is
    // returned unchanged.
    for (int i = 0; i < 16; ++i)
        if (((vek_rink.snapshot[i] ^ colour) & 0xFFFFFF) == 0) return c.palette[i] | 0xFF000000u;
    return colour;
}

// Fills one canvas row from one picture line. Inside the picture the captured pixels are used;
// outside it the source is the rink memory, black, or the line's own 512-pixel background. Every
// column of both layers is written, so nothing remains from an earlier build.
void canvas_line(const FrameCapture& c, const GameValues& v, WideScene& w, int row, int line) {
    uint32_t* back = &w.back_canvas[size_t(row) * w.width];
    uint32_t* front = &w.front_canvas[size_t(row) * w.width];
    const uint32_t* native = c.background + line * vek_width;
    const uint8_t* opaque = c.opaque + line * vek_width;
    // The first eight pixels are left out of the test. When the rest of the line is black, its
    // sides stay black as well instead of showing the remembered rink.
    const bool black_line = std::all_of(native + 8, native + vek_width, [](uint32_t p) { return (p & 0xFFFFFF) == 0; });
    const int world_x0 = v.camera_x + signed9(c.scroll_x[line] - v.camera_x);
    const int world_row = c.scroll_y[line];
    for (int column = 0; column < w.width; ++column) {
        // Column f is the picture's left edge; with f = 144, column 0 stands for x = -144.
        const int nx = column - w.f;
        if (nx >= 0 && nx < vek_width) {
            back[column] = native[nx] | 0xFF000000u;
            front[column] = opaque[nx] ? native[nx] | 0xFF000000u : 0;
        } else if (w.rink_known) {
            uint8_t state = 0;
            uint32_t colour = 0;
            if (black_line) {
                back[column] = opaque_black;
                front[column] = 0;
            } else if (vek_rink_lookup(world_row, world_x0 + nx, &state, &colour)) {
                colour = recoloured(c, colour) | 0xFF000000u;
                back[column] = colour;
                front[column] = state == rink_opaque ? colour : 0;
            } else {
                back[column] = c.palette[0] | 0xFF000000u;
                front[column] = 0;
            }
        } else if (vek_active.wide > 0 || !c.lines_rendered) {
            back[column] = opaque_black;
            front[column] = 0;
        } else {
            // The background repeats every 512 pixels, and the mask also wraps negative positions:
            // x = -10 with scroll 4 gives -6, which becomes 506.
            const int at = (nx + c.scroll_x[line]) & 511;
            back[column] = c.line_bg[line][at] | 0xFF000000u;
            front[column] = c.line_bg_opaque[line][at] ? back[column] : 0;
        }
    }
}

void build_canvas(const FrameCapture& c, const GameValues& v, WideScene& w) {
    const VekFrameState& s = vek_state;
    // Zero rows tell readers there is no canvas, which is the case with smoothing off or no
    // playfield top.
    w.canvas_rows = 0;
    if (!vek_active.smooth || s.top < 0) return;
    const int m = vek_active.smooth_margin;
    w.canvas_top = s.top - m - 1;
    w.canvas_rows = (s.bottom + m) - w.canvas_top + 1;
    w.back_canvas.resize(size_t(w.width) * w.canvas_rows);
    w.front_canvas.resize(size_t(w.width) * w.canvas_rows);
    for (int row = 0; row < w.canvas_rows; ++row)
        canvas_line(c, v, w, row, std::clamp(w.canvas_top + row, s.top, s.bottom - 1));
}

void claim_objects(const FrameCapture& c, const GameValues& v, WideScene& w) {
    // Cleared before the early return, so claims of an earlier frame cannot hide sprites in this
    // one.
    std::fill(std::begin(w.claimed), std::end(w.claimed), false);
    const ObjectTable& t = vek_objects.current;
    if (!w.rink_known || !objects_allowed(v) || !t.valid) return;
    MetaspriteSprite sprites[64];
    for (const GameObject& o : t.objects) {
        if (!o.id) continue;
        const int n = vek_metasprite(o.id, o.attributes, o.screen_y, o.screen_x, true, sprites);
        for (int e = 0; e < 64; ++e) {
            const uint8_t* s = c.oam + 4 * e;
            // All four bytes have to match. Identical entries are all claimed, since the search
            // does not use up a matched sprite.
            for (int k = 0; k < n && !w.claimed[e]; ++k)
                w.claimed[e] = s[0] == sprites[k].y && s[1] == sprites[k].tile && s[2] == sprites[k].attribute &&
                               s[3] == sprites[k].x;
        }
    }
}

// Returns null when the table is full. Box, depth, draw order and image still hold old values, so
// the caller sets the box and depth, order_groups the order, and the build clears the image.
// Object -1 marks a group made from sprite entries.
SpriteGroup* new_group(WideScene& w) {
    if (w.group_count >= max_groups) return nullptr;
    SpriteGroup& g = w.groups[w.group_count++];
    g.behind = g.glide = g.screen_fixed = 0;
    g.offsets = {};
    g.object = -1;
    return &g;
}

// Exact comparison is intended: a group moves as one piece, so only sprites with identical offsets
// may share it.
bool same_offsets(const GlideOffsets& a, const GlideOffsets& b) {
    return a.start_x == b.start_x && a.end_x == b.end_x && a.start_y == b.start_y && a.end_y == b.end_y;
}

// Returns false when a 49th group was needed.
bool group_sprites(const FrameCapture& c, const GameValues& v, WideScene& w, bool glide, int* group_of) {
    int unclaimed_plain = 0;
    for (int e = 0; e < 64; ++e) {
        const uint8_t* s = c.oam + 4 * e;
        unclaimed_plain += !w.claimed[e] && s[0] <= 238 && !status_sprite(s);
    }
    // Many leftovers mean the object table does not account for the sprites on screen. They are
    // then dropped, so they do not appear beside the objects drawn from the table.
    const bool status_only = w.objects_drawn && unclaimed_plain > too_many_unclaimed;
    for (int n = 0; n < c.sprite_count; ++n) {
        const int e = c.sprite_list[n];
        const uint8_t* s = c.oam + 4 * e;
        const int line = std::min(s[0] + 1, vek_height - 1);
        if (w.claimed[e] || s[0] > 238 || !(c.mask[line] & mask_sprites) || (status_only && !status_sprite(s))) continue;
        if (v.valid && !status_sprite(s)) w.unclaimed_entries[w.unclaimed++] = e;
        // Narrower than status_sprite, as the tile counts too. Sprites that pass stay fixed to the
        // screen and never glide.
        const bool fixed = (s[2] & 3) == 3 && (s[1] == 0 || s[1] >= 224) && s[0] <= 39;
        const bool glides = !fixed && glide && vek_sprite_glide.gliding[e];
        const GlideOffsets offsets = glides ? vek_sprite_glide.offsets[e] : GlideOffsets{};
        const uint8_t behind = (s[2] & 0x20) != 0;
        const int x2 = s[3] + 8, y2 = s[0] + 1 + vek_sprite_height(c, line);
        SpriteGroup* g = nullptr;
        for (int k = 0; k < w.group_count && !g; ++k) {
            SpriteGroup& h = w.groups[k];
            // Object groups are excluded by the -1 test, and a sprite joins the first group that
            // agrees on layer, fixing and offsets.
            if (h.object == -1 && h.behind == behind && h.screen_fixed == fixed && same_offsets(h.offsets, offsets))
                g = &h;
        }
        if (g) {
            g->x1 = std::min(g->x1, int(s[3]));
            g->y1 = std::min(g->y1, s[0] + 1);
            g->x2 = std::max(g->x2, x2);
            g->y2 = std::max(g->y2, y2);
        } else {
            g = new_group(w);
            if (!g) return false;
            g->behind = behind;
            g->glide = glides;
            g->offsets = offsets;
            g->screen_fixed = fixed;
            // The group keeps the list position of its first sprite. Smaller depths are drawn
            // later, so sprites early in the list end up in front.
            g->depth = n;
            g->x1 = s[3], g->y1 = s[0] + 1, g->x2 = x2, g->y2 = y2;
        }
        // draw_sprite_groups finds the group through this entry; sprites skipped above keep -1 and
        // are not drawn.
        group_of[e] = int(g - w.groups);
    }
    return true;
}

// Carries an object's sprites from group_objects, which measures them, to draw_object_groups,
// which needs the finished draw order.
struct ObjectDraw {
    int group;
    int count;
    MetaspriteSprite sprites[64];
};

// Gives each drawable object a group of its own. Returning true with no draws is normal when
// objects are not in use; false means the groups ran out.
bool group_objects(const FrameCapture& c, const GameValues& v, WideScene& w, bool glide, ObjectDraw* draws,
                   int& draw_count) {
    draw_count = 0;
    const ObjectTable& t = vek_objects.current;
    if (!w.rink_known || !objects_allowed(v) || !t.valid) return true;
    const int h = vek_sprite_height(c, 120);
    for (int i = 0; i < vek_object_count; ++i) {
        const GameObject& o = t.objects[i];
        const int screen_x = o.world_x - v.camera_x;
        // Kind 1 is an object the game itself shows, 2 a skater whose animation is worked out
        // here, and 3 an object shown with its last tracked id.
        int id = o.id, kind = 1;
        uint8_t attributes = o.attributes;
        if (!id) {
            if (screen_x >= 8 && screen_x <= 248) continue;  // the game does not show it there
            if (vek_is_skater(i)) {
                id = vek_skater_animation_id(o);
                attributes = uint8_t((attributes & ~3) | vek_side_palette(i));
                kind = 2;
            } else if (i >= 11 && i <= 13) {
                id = vek_object_tracking.last_id[i];
                kind = 3;
            } else if (i == 0 && o.extra) {
                id = vek_object_tracking.last_id[i];
                kind = 3;
            } else {
                continue;
            }
            if (!id) continue;
        }
        // Allows 40 pixels beyond the wide view on both sides: with wide = 40, positions from -80
        // to 336 are kept.
        if (screen_x < -(vek_active.wide + 40) || screen_x > vek_active.wide + 296) continue;
        // The slot counts only once draw_count is raised at the end, so a rejected object leaves
        // it to the next one.
        ObjectDraw& d = draws[draw_count];
        d.count = vek_metasprite(id, attributes, (o.world_y - v.camera_y) & 0xFF, screen_x, false, d.sprites);
        if (!d.count) continue;
        int x1 = 1 << 30, x2 = -(1 << 30), y1 = 1 << 30, y2 = -(1 << 30);
        for (int k = 0; k < d.count; ++k) {
            x1 = std::min(x1, d.sprites[k].x);
            x2 = std::max(x2, d.sprites[k].x + 8);
            y1 = std::min(y1, d.sprites[k].y + 1);
            y2 = std::max(y2, d.sprites[k].y + h + 1);
        }
        // The group's image has a fixed size, and a larger box would make image_pixel write
        // outside its rows.
        if (x2 - x1 > group_image_width || y2 - y1 > group_image_height) continue;
        SpriteGroup* g = new_group(w);
        if (!g) return false;
        g->behind = (attributes & 0x20) != 0;
        g->glide = glide;
        g->offsets = glide ? vek_object_tracking.offsets[i] : GlideOffsets{};
        // Objects lower on screen get a smaller depth and are drawn later: a bottom edge of 200
        // gives 300 and covers one of 150, which gives 350. Sprite groups use their list position,
        // such as 10, and so come out in front of both.
        g->depth = 500 - y2;
        g->x1 = x1, g->y1 = y1, g->x2 = x2, g->y2 = y2;
        g->object = i;
        d.group = int(g - w.groups);
        ++draw_count;
        const GlideOffsets& off = g->offsets;
        // Records where the object stands in the rink at the start and the end of its glide, under
        // its index in the game's table.
        w.objects[i] = {true, float(o.world_x) + off.start_x, float(o.world_y) + off.start_y,
                        float(o.world_x) + off.end_x, float(o.world_y) + off.end_y, kind, id};
    }
    return true;
}

// Sorts groups from back to front, with all groups behind the background first, so the first
// behind_groups entries are exactly those. The stable sort keeps creation order for equal depths.
// draw_order is the inverse of draw_list.
void order_groups(WideScene& w) {
    for (int k = 0; k < w.group_count; ++k) w.draw_list[k] = k;
    std::stable_sort(w.draw_list, w.draw_list + w.group_count, [&](int a, int b) {
        const SpriteGroup &p = w.groups[a], &q = w.groups[b];
        if (p.behind != q.behind) return p.behind > q.behind;
        return p.depth > q.depth;
    });
    w.behind_groups = 0;
    for (int k = 0; k < w.group_count; ++k) {
        w.groups[w.draw_list[k]].draw_order = k;
        w.behind_groups += w.groups[w.draw_list[k]].behind;
    }
}

// The box corner maps to the image's first pixel and rows are group_image_width apart. Callers
// check in_box first, as nothing is checked here.
uint32_t& image_pixel(SpriteGroup& g, int x, int y) { return g.image[(y - g.y1) * group_image_width + (x - g.x1)]; }

// The right and bottom edges are exclusive, matching how x2 and y2 are computed.
bool in_box(const SpriteGroup& g, int x, int y) { return x >= g.x1 && x < g.x2 && y >= g.y1 && y < g.y2; }

// Visits sprites in list order, so within a group the first one to cover a pixel keeps it. Between
// groups, owner_map records who came first at the position where the glide starts.
void draw_sprite_groups(const FrameCapture& c, WideScene& w, const int* group_of) {
    for (int n = 0; n < c.sprite_count; ++n) {
        const int e = c.sprite_list[n];
        if (group_of[e] < 0) continue;
        SpriteGroup& g = w.groups[group_of[e]];
        const uint8_t* s = c.oam + 4 * e;
        const int line = std::min(s[0] + 1, vek_height - 1);
        const int h = vek_sprite_height(c, line);
        const int shift_x = int(std::lround(g.offsets.start_x)), shift_y = int(std::lround(g.offsets.start_y));
        for (int r = 0; r < h; ++r) {
            uint8_t pixels[8];
            vek_sprite_row(c, line, s[1], s[2], r, pixels);
            for (int i = 0; i < 8; ++i) {
                const int x = s[3] + i, y = s[0] + 1 + r;
                if (!pixels[i] || !in_box(g, x, y)) continue;
                uint32_t& pixel = image_pixel(g, x, y);
                int* owner = nullptr;
                bool draw = !pixel;
                if (vek_scene_owner_cell(x + shift_x, y + shift_y, &owner)) {
                    if (*owner < 0) {
                        *owner = group_of[e];
                        draw = true;
                    } else if (*owner == group_of[e] || w.groups[*owner].draw_order < g.draw_order) {
                        draw = false;
                    }
                }
                if (draw) pixel = vek_sprite_colour(e, s[2], pixels[i]);
            }
        }
    }
}

uint32_t object_colour(const FrameCapture& c, int object, const MetaspriteSprite& s, int index) {
    const int palette = s.attribute & 3;
    // Sprite palettes follow the 16 background colours: palette 2 with index 1 reads entry 16 + 8
    // + 1 = 25.
    const uint32_t own = c.palette[16 + 4 * palette + index];
    const int soften = vek_active.flash_soften;
    // Softening applies only to skaters, and only to sprites marked recolourable; everything else
    // keeps the game's colour.
    if (!soften || !s.recolourable || !vek_is_skater(object)) return own;
    const uint32_t side = c.palette[16 + 4 * vek_side_palette(object) + index];
    const uint32_t tint = vek_flash_tint(vek_active.flash_colour, c.palette[28 + index]);
    // Settings 3 and 4 tint the skater whichever palette the game uses at the moment, but only
    // while flash_frames is at most 8. Palette 3 is the highlight, so the side's colour replaces
    // it as the base.
    if (soften == 3 || soften == 4) {
        if (vek_object_tracking.flash_frames[object] > 8) return own;
        const uint32_t base = palette == 3 ? side : own;
        return vek_tint_mix(tint, base, soften == 4 ? 45 : vek_flash_pulse_weight(vek_state.frame));
    }
    if (palette != 3) return own;
    // Setting 1 mixes a little tint into the side's colour; the remaining one shows the side's
    // colour alone.
    return soften == 1 ? vek_tint_mix(tint, side, 30) : side;
}

void draw_object_groups(const FrameCapture& c, WideScene& w, const ObjectDraw* draws, int draw_count) {
    // Must use the same line as group_objects, or the rows drawn would not fit the measured box.
    const int h = vek_sprite_height(c, 120);
    for (int d = 0; d < draw_count; ++d) {
        SpriteGroup& g = w.groups[draws[d].group];
        for (int k = 0; k < draws[d].count; ++k) {
            const MetaspriteSprite& s = draws[d].sprites[k];
            for (int r = 0; r < h; ++r) {
                uint8_t pixels[8];
                vek_sprite_row(c, 120, s.tile, s.attribute, r, pixels);
                for (int i = 0; i < 8; ++i) {
                    const int x = s.x + i, y = s.y + 1 + r;
                    if (!pixels[i] || !in_box(g, x, y)) continue;
                    uint32_t& pixel = image_pixel(g, x, y);
                    // The object's earlier sprites win. The owner map is not consulted, since
                    // overlaps between objects are settled by the group order.
                    if (!pixel) pixel = object_colour(c, g.object, s, pixels[i]);
                }
            }
        }
    }
}

}  // namespace

// Positions outside the map return false and leave cell unset. The corner (-32, -33) is element 0.
bool vek_scene_owner_cell(int x, int y, int** cell) {
    const int mx = x + map_left, my = y + map_top;
    if (mx < 0 || mx >= map_width || my < 0 || my >= map_height) return false;
    *cell = &owner_map[my * map_width + mx];
    return true;
}

void vek_build_wide_scene() {
    WideScene& w = vek_scene;
    const FrameCapture& c = vek_capture;
    // Every early return below leaves the scene marked unusable, even though parts of it may
    // already have been rewritten.
    w.valid = false;
    w.frame = vek_state.frame;
    w.margin = vek_active.smooth_margin;
    if (!c.background_available || (vek_active.wide == 0 && !vek_active.no_sprite_limit)) return;
    ++w.build;
    build_native(c, w);
    const GameValues& v = vek_values.current;
    w.rink_known = rink_usable(v);
    if (w.rink_known && !vek_rink.loaded) vek_rink_load();
    // With wide = 40 there are 144 extra columns on each side and 544 in all. With wide = 0 it is
    // 128 and 512, the full width at which the background repeats.
    w.f = vek_active.wide > 0 ? vek_active.wide + 104 : 128;
    w.width = 2 * w.f + 256;
    build_canvas(c, v, w);

    // Gliding needs pictures between the game's frames, hence a rate above 60.
    const bool glide = vek_active.char_glide && vek_active.present_rate > 60;
    // Set before group_sprites, which reads it to decide whether leftovers may be dropped.
    w.objects_drawn = w.rink_known && objects_allowed(v) && vek_objects.current.valid;
    w.group_count = 0;
    w.unclaimed = 0;
    for (ObjectRecord& r : w.objects) r = {};
    claim_objects(c, v, w);
    int group_of[64];
    std::fill(std::begin(group_of), std::end(group_of), -1);
    static ObjectDraw draws[vek_object_count];
    int draw_count = 0;
    if (!group_sprites(c, v, w, glide, group_of) || !group_objects(c, v, w, glide, draws, draw_count)) return;
    // Has to come before drawing: draw_sprite_groups compares draw_order, which would otherwise be
    // left from an earlier build.
    order_groups(w);
    std::fill(std::begin(owner_map), std::end(owner_map), -1);
    for (int k = 0; k < w.group_count; ++k) {
        SpriteGroup& g = w.groups[k];
        // Clears just the part of each image inside its box. Drawing treats 0 as not yet covered,
        // so old pixels would block new ones.
        for (int y = 0; y < g.y2 - g.y1; ++y) std::fill_n(g.image + y * group_image_width, g.x2 - g.x1, 0u);
    }
    draw_sprite_groups(c, w, group_of);
    draw_object_groups(c, w, draws, draw_count);
    w.valid = true;
}
