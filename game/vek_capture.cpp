/*
 * Takes a snapshot of the finished frame and prepares the layers that pictures are composed from.
 * vek_postprocess_frame copies the presented picture and the PPU state into vek_capture, lists the
 * sprites, renders the wide background lines when smoothing is on, and draws the sprite layer from
 * those copies. The capture carries the module frame number, by which vek_current_capture decides
 * whether to reuse or rebuild it. The sprite row and colour functions also serve the compositor,
 * and the colours depend on the flash state in vek_flash as well as on the settings.
 */
#include "game/vek_capture.h"

#include <algorithm>
#include <cstring>

#include "game/vek_flash_colours.h"
#include "game/vek_machine.h"
#include "game/vek_rink.h"
#include "game/vek_scene.h"
#include "game/vek_settings.h"
#include "game/vek_tracking.h"

FrameCapture vek_capture;
FlashState vek_flash;

namespace {

constexpr uint8_t mask_left_sprites = 0x04;
constexpr uint8_t mask_background = 0x08;
constexpr uint8_t mask_sprites = 0x10;
constexpr uint8_t attr_flip_v = 0x80, attr_flip_h = 0x40, attr_behind = 0x20;
constexpr int flash_palette = 3;

void capture_machine(FrameCapture& c, const uint32_t* picture) {
    const VekMachine& m = *vek_machine();
    std::memcpy(c.native, picture, sizeof c.native);
    const uint8_t* opaque = m.bg_opaque_mask ? m.bg_opaque_mask() : nullptr;
    if (opaque) std::memcpy(c.opaque, opaque, sizeof c.opaque);
    else std::memset(c.opaque, 0, sizeof c.opaque);
    const uint8_t* oam = m.oam ? m.oam() : nullptr;
    if (oam) std::memcpy(c.oam, oam, sizeof c.oam);
    else std::memset(c.oam, 0xFF, sizeof c.oam);
    for (int a = 0; a < 8192; ++a) c.chr[a] = m.chr_peek(uint16_t(a));
    for (int j = 0; j < vek_height; ++j) {
        c.mask[j] = m.line_mask(j);
        c.sprite16[j] = m.line_sprite16(j) != 0;
        c.sprite_table[j] = m.line_sprite_table(j);
        c.bg_table[j] = m.line_bg_table(j);
        // The scroll space is two nametables wide and two high, 512 by 480 pixels.
        c.scroll_x[j] = uint16_t(m.line_scroll_x(j) & 511);
        c.scroll_y[j] = uint16_t(m.line_scroll_y(j) % 480);
    }
    for (unsigned i = 0; i < 32; ++i) c.palette[i] = m.palette_rgb(i);
    c.background_available = m.background_to_rgb && m.background_to_rgb(c.background);
}

// Larger Y first; then smaller X, tile, attribute.
bool lower_in_front(const uint8_t* oam, int a, int b) {
    const uint8_t* p = oam + 4 * a;
    const uint8_t* q = oam + 4 * b;
    if (p[0] != q[0]) return p[0] > q[0];
    if (p[3] != q[3]) return p[3] < q[3];
    if (p[1] != q[1]) return p[1] < q[1];
    // Identical entries compare false both ways, so the insertion sort leaves them in OAM order.
    return p[2] < q[2];
}

void build_sprite_list(FrameCapture& c) {
    c.sprite_count = 0;
    for (int e = 0; e < 64; ++e)
        if (c.oam[4 * e] <= 238) c.sprite_list[c.sprite_count++] = uint8_t(e);
    if (vek_active.sprite_order != 1) return;
    for (int i = 1; i < c.sprite_count; ++i) {  // stable insertion sort
        const uint8_t entry = c.sprite_list[i];
        int k = i;
        for (; k > 0 && lower_in_front(c.oam, entry, c.sprite_list[k - 1]); --k) c.sprite_list[k] = c.sprite_list[k - 1];
        c.sprite_list[k] = entry;
    }
}

void render_lines(FrameCapture& c) {
    const VekMachine& m = *vek_machine();
    for (int j = 0; j < vek_height; ++j) {
        uint32_t* colour = c.line_bg[j];
        uint8_t* opaque = c.line_bg_opaque[j];
        if (!(c.mask[j] & mask_background)) {
            std::fill(colour, colour + 512, c.palette[0]);
            std::fill(opaque, opaque + 512, 0);
            continue;
        }
        // The captured scroll is already the background row for this line, so j is not added. Row
        // 250 is row 10 of the lower pair of nametables.
        const int y = c.scroll_y[j], d = y % 240, v = y >= 240 ? 2 : 0;
        for (int k = 0; k < 64; ++k) {
            const int base = 0x2000 + 0x400 * (v + k / 32);
            const uint8_t tile = m.nametable_peek(uint16_t(base + (d / 8) * 32 + k % 32));
            const uint8_t attribute = m.nametable_peek(uint16_t(base + 0x3C0 + (d / 32) * 8 + (k / 4) % 8));
            const int row = (c.bg_table[j] + tile * 16 + d % 8) & 0x1FFF;
            const uint8_t low = c.chr[row], high = c.chr[(row + 8) & 0x1FFF];
            // An attribute byte holds four 2-bit palette numbers, one for each block of 2 by 2
            // tiles. Tile column 3 in tile row 3 gives a shift of 2 | 4 = 6, the top two bits.
            const int group = (attribute >> ((k & 2) | (((d / 8) * 2) & 4))) & 3;
            for (int i = 0; i < 8; ++i) {
                const int index = ((low >> (7 - i)) & 1) | (((high >> (7 - i)) & 1) << 1);
                // Index 0 shows the shared backdrop colour whatever the group, and counts as
                // transparent for sprites behind the background.
                colour[k * 8 + i] = c.palette[index ? 4 * group + index : 0];
                opaque[k * 8 + i] = index != 0;
            }
        }
    }
    c.lines_rendered = true;
}

// Modes 3 and 4 follow the age, so their blend lasts up to 8 frames past the flash palette; modes
// 1 and 2 need a valid remembered palette.
bool flashing_sprite(int slot) {
    const int soften = vek_active.flash_soften;
    if (soften == 3 || soften == 4) return vek_flash.age[slot] <= 8;
    if (soften == 1 || soften == 2) return vek_flash.active[slot] != 255;
    return false;
}

void draw_unlimited_line(FrameCapture& c, int j) {
    const int h = vek_sprite_height(c, j);
    uint32_t* colour = c.sprite_colour + j * vek_width;
    uint8_t* marker = c.sprite_marker + j * vek_width;
    for (int n = 0; n < c.sprite_count; ++n) {
        const int e = c.sprite_list[n];
        const uint8_t* s = c.oam + 4 * e;
        const int r = j - s[0] - 1;
        if (r < 0 || r >= h) continue;
        uint8_t pixels[8];
        vek_sprite_row(c, j, s[1], s[2], r, pixels);
        for (int i = 0; i < 8; ++i) {
            const int x = s[3] + i;
            if (x > 255) break;
            if (marker[x] || (x < 8 && !(c.mask[j] & mask_left_sprites)) || !pixels[i]) continue;
            // Behind sprites claim their pixels even over opaque background; whoever composes the
            // layer must test the background there.
            marker[x] = (s[2] & attr_behind) ? marker_behind : marker_front;
            colour[x] = vek_sprite_colour(e, s[2], pixels[i]);
        }
    }
}

// As the console draws: the first 8 entries in OAM order that cover the
// line; a behind-background pixel over opaque background still hides the
// sprites after it.
void draw_limited_line(FrameCapture& c, int j) {
    const int h = vek_sprite_height(c, j);
    uint32_t* colour = c.sprite_colour + j * vek_width;
    uint8_t* marker = c.sprite_marker + j * vek_width;
    const uint8_t* opaque = c.opaque + j * vek_width;
    const uint32_t* native = c.native + j * vek_width;
    int taken = 0;
    for (int e = 0; e < 64 && taken < 8; ++e) {
        const uint8_t* s = c.oam + 4 * e;
        const int r = j - s[0] - 1;
        if (s[0] > 238 || r < 0 || r >= h) continue;
        // A sprite uses up one of the eight places as soon as it covers the line, even if its
        // pixels here are transparent or masked.
        ++taken;
        uint8_t pixels[8];
        vek_sprite_row(c, j, s[1], s[2], r, pixels);
        for (int i = 0; i < 8; ++i) {
            const int x = s[3] + i;
            if (x > 255) break;
            if (marker[x] || (x < 8 && !(c.mask[j] & mask_left_sprites)) || !pixels[i]) continue;
            if ((s[2] & attr_behind) && opaque[x]) {
                marker[x] = marker_hidden;
                continue;
            }
            marker[x] = marker_front;
            // Other sprites keep the presented pixel, so only flashing ones differ from the
            // console's picture.
            colour[x] = flashing_sprite(e) ? vek_sprite_colour(e, s[2], pixels[i]) : native[x];
        }
    }
    // The hidden marker only has to block later sprites on this line. Clearing it afterwards lets
    // the background show there.
    for (int x = 0; x < vek_width; ++x)
        if (marker[x] == marker_hidden) marker[x] = marker_none;
}

void draw_sprites(FrameCapture& c) {
    // Only the markers are cleared: sprite_colour keeps old values wherever the marker is none, so
    // read it only after checking the marker.
    std::memset(c.sprite_marker, 0, sizeof c.sprite_marker);
    for (int j = 0; j < vek_height; ++j) {
        if (!(c.mask[j] & mask_sprites)) continue;
        if (vek_active.no_sprite_limit) draw_unlimited_line(c, j);
        else draw_limited_line(c, j);
    }
}

}  // namespace

int vek_sprite_height(const FrameCapture& c, int line) { return c.sprite16[std::clamp(line, 0, vek_height - 1)] ? 16 : 8; }

void vek_sprite_row(const FrameCapture& c, int line, uint8_t tile, uint8_t attribute, int row, uint8_t out[8]) {
    line = std::clamp(line, 0, vek_height - 1);
    const int h = vek_sprite_height(c, line);
    if (attribute & attr_flip_v) row = h - 1 - row;
    // For 8x16 sprites bit 0 of the tile picks the pattern table and the other bits pick the upper
    // tile. Tile 5, row 10 gives 0x1000 + 0x40 + 0x10 + 2 = 0x1052.
    const int address = h == 16 ? (tile & 1) * 0x1000 + (tile & 0xFE) * 16 + (row >= 8 ? 16 : 0) + row % 8
                                : c.sprite_table[line] + tile * 16 + row % 8;
    const uint8_t low = c.chr[address & 0x1FFF], high = c.chr[(address + 8) & 0x1FFF];
    for (int i = 0; i < 8; ++i) {
        const int bit = (attribute & attr_flip_h) ? i : 7 - i;
        out[i] = uint8_t(((low >> bit) & 1) | (((high >> bit) & 1) << 1));
    }
}

// Reads the palette of vek_capture, so the capture must be filled first. Index is 0 to 3; a slot
// outside 0 to 63 gets its plain palette colour.
uint32_t vek_sprite_colour(int slot, uint8_t attribute, int index) {
    const FrameCapture& c = vek_capture;
    const uint32_t base = c.palette[16 + 4 * (attribute & 3) + index];
    if (vek_active.flash_soften == 0 || slot < 0 || slot > 63 || !flashing_sprite(slot)) return base;
    const int remembered = vek_flash.remembered[slot] & 3;
    const uint32_t own = c.palette[16 + 4 * remembered + index];
    const uint32_t tint = vek_flash_tint(vek_active.flash_colour, c.palette[28 + index]);
    switch (vek_active.flash_soften) {
    case 1: return vek_tint_mix(tint, own, 30);
    case 3: return vek_tint_mix(tint, own, vek_flash_pulse_weight(vek_state.frame));
    case 4: return vek_tint_mix(tint, own, 45);
    // Mode 2 ends here: the palette from before the flash, without any tint.
    default: return own;
    }
}

bool vek_postprocess_frame() {
    const VekMachine* m = vek_machine();
    int width = 0, height = 0;
    const uint32_t* picture = m && m->present_frame ? m->present_frame(&width, &height) : nullptr;
    if (!picture || width != vek_width || height != vek_height) return false;
    FrameCapture& c = vek_capture;
    c.frame = vek_state.frame;
    // Cleared before anything can return, so lines of an earlier frame are not taken for this
    // one's when smoothing is off.
    c.lines_rendered = false;
    capture_machine(c, picture);
    // This still counts as success, but only the copied state is new: the sprite list and layers
    // keep older contents, so check background_available before using them.
    if (!c.background_available) return true;
    build_sprite_list(c);
    if (vek_active.smooth) render_lines(c);
    draw_sprites(c);
    vek_rink_learn();
    return true;
}

const FrameCapture* vek_current_capture() {
    if (vek_capture.frame == vek_state.frame) return &vek_capture;
    // An in-between picture may be asked for while the next frame is being
    // emulated on another thread: it uses only what the frame end prepared
    // and never reads the machine.
    if (vek_state.phase > 0.0) return nullptr;
    return vek_postprocess_frame() ? &vek_capture : nullptr;
}

// The next request at phase 0 then rebuilds the capture, while in-between pictures get null until
// that has happened.
void vek_mark_stale() {
    vek_capture.frame = -1;
    vek_scene.frame = -1;
}
