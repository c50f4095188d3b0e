/*
 * Reads the 16 game objects from CPU RAM, works out how each glides between frames, and decodes
 * metasprite ids into sprites from PRG data. vek_read_objects moves the last reading to `current`
 * and fills `next`; vek_objects_step then compares the two, so it belongs once after each read, or
 * a move would be counted twice. The animation and metasprite functions keep no state of their
 * own.
 */
#include "game/vek_objects.h"

#include <algorithm>
#include <cstdlib>

#include "game/vek_machine.h"

ObjectTables vek_objects;
ObjectTracking vek_object_tracking;

namespace {

constexpr size_t metasprite_pointers = 0x316;
constexpr size_t action_bases = 0x1E030;
constexpr size_t action_frames = 0x1DF79;
constexpr size_t shot_ids = 0x1E048;
constexpr size_t still_frames = 0x1DF39;
constexpr int max_glide_move = 24;

uint16_t ram_word(uint16_t low, uint16_t high) { return uint16_t(vek_ram_byte(low) | vek_ram_byte(high) << 8); }

GameObject read_object(int i) {
    GameObject o{};
    o.id = vek_ram_byte(uint16_t(0x300 + i));
    o.screen_y = vek_ram_byte(uint16_t(0x312 + i));
    o.screen_x = vek_ram_byte(uint16_t(0x324 + i));
    o.attributes = vek_ram_byte(uint16_t(0x336 + i));
    if (i == 0) {
        o.extra = vek_ram_byte(0x91) != 0;
        o.world_x = ram_word(0x96, 0x97);
        o.world_y = vek_ram_byte(0x99);
    } else if (i <= 13) {
        o.action = vek_ram_byte(uint16_t(0x49E + i));
        o.direction = vek_ram_byte(uint16_t(0x38D + i));
        o.frame = vek_ram_byte(uint16_t(0x41C + i));
        o.world_x = ram_word(uint16_t(0x3A7 + i), uint16_t(0x3B4 + i));
        o.world_y = vek_ram_byte(uint16_t(0x3CE + i));
    } else {
        // Objects 14 and 15: x low bytes at 0x598 and 0x599, high bytes at 0x59A and 0x59B, y at
        // 0x59E and 0x59F.
        o.world_x = ram_word(uint16_t(0x58A + i), uint16_t(0x58C + i));
        o.world_y = vek_ram_byte(uint16_t(0x590 + i));
    }
    return o;
}

}  // namespace

bool vek_is_skater(int object) { return object >= 1 && object <= 10; }
int vek_side_palette(int object) { return object % 2 ? 0 : 1; }

void vek_read_objects() {
    vek_objects.current = vek_objects.next;
    ObjectTable& t = vek_objects.next;
    t.valid = vek_machine() && vek_machine()->cpu_ram && vek_machine()->cpu_ram();
    for (int i = 0; i < vek_object_count; ++i) t.objects[i] = read_object(i);
}

void vek_objects_reset() {
    vek_objects = {};
    vek_object_tracking = {};
}

void vek_objects_step(int char_glide) {
    ObjectTracking& k = vek_object_tracking;
    const bool two_frames = vek_objects.next.valid && vek_objects.current.valid;
    for (int i = 0; i < vek_object_count; ++i) {
        const GameObject& now = vek_objects.next.objects[i];
        const GameObject& before = vek_objects.current.objects[i];
        const int dx = now.world_x - before.world_x;
        // The difference is taken in one byte, so a wrap stays a short move: from 250 to 4 is +10,
        // not -246.
        const int dy = int8_t(uint8_t(now.world_y - before.world_y));
        // Up to 24 pixels on both axes glides. A longer step on either axis is a jump: the tracker
        // is cleared, so the object is not drawn sliding across the rink.
        if (two_frames && std::abs(dx) <= max_glide_move && std::abs(dy) <= max_glide_move) {
            k.offsets[i] = vek_glide_step(k.tracker[i], dx, dy, char_glide);
        } else {
            k.tracker[i] = {};
            k.offsets[i] = {};
        }
        if (now.id) k.last_id[i] = now.id;
        const bool flashing = vek_is_skater(i) && (now.attributes & 3) == 3;
        // Stops at 255, since a wrap to 0 would look like a flash.
        k.flash_frames[i] = flashing ? 0 : uint8_t(std::min(k.flash_frames[i] + 1, 255));
    }
}

int vek_skater_animation_id(const GameObject& o) {
    if (o.action >= 1 && o.action <= 8) {
        const int base = vek_prg_byte(action_bases + 4 * o.action);
        return vek_prg_byte(action_frames + ((o.frame | (4 * o.direction + base)) & 0xFF));
    }
    if (o.action == 9 || o.action == 10) return vek_prg_byte(shot_ids + o.action);
    const int add = o.action == 11 ? 95 : o.action > 11 ? 15 : 0;
    // Eight entries per direction: direction 3 with frame 2 gives index 26.
    const size_t at = still_frames + ((o.direction * 8 | o.frame) & 0xFF);
    if (!vek_prg_has(at)) return add;
    return (vek_prg_byte(at) + add) & 0xFF;
}

int vek_metasprite(int id, uint8_t a, int y, int x, bool clip, MetaspriteSprite* out) {
    const size_t entry = metasprite_pointers + 2 * size_t(id);
    if (id < 0 || !vek_prg_has(entry + 1)) return 0;
    const unsigned pointer = vek_prg_byte(entry) | vek_prg_byte(entry + 1) << 8;
    if (pointer < 0x8000 || pointer > 0xBFFF) return 0;
    // Pointers from 0x8000 to 0xBFFF map to the first 16 KB of PRG: 0x8316 becomes offset 0x0316.
    const size_t data = pointer & 0x3FFF;
    if (!vek_prg_has(data)) return 0;
    const int n = vek_prg_byte(data);
    int count = 0;
    for (int k = 0; k < n && count < 64; ++k) {
        // After the count byte come 4 bytes per sprite: y offset, tile, flags, x offset.
        const size_t at = data + 1 + 4 * size_t(k);
        if (!vek_prg_has(at + 3)) break;
        const int dy = int8_t(vek_prg_byte(at)), dx = int8_t(vek_prg_byte(at + 3));
        const uint8_t tile = vek_prg_byte(at + 1), flags = vek_prg_byte(at + 2);
        MetaspriteSprite s{};
        s.y = uint8_t(y + dy);
        // Mirrored, the 8-pixel sprite lies on the other side of x: with x 100 and dx 4, columns
        // 104 to 111 become 88 to 95.
        s.x = (a & 0x40) ? x - dx - 8 : x + dx;
        s.tile = tile;
        // An entry with bits 7 and 2 keeps its own palette and priority.
        const bool own_palette = (flags & 0x84) == 0x84;
        // Bits 7 and 2 are just the marker here and are dropped: flags 0x85 with attributes 0x42
        // give 0x41, with the entry's palette 1 and the object's mirroring.
        s.attribute = own_palette ? uint8_t(((flags & 0x7F) ^ (a & 0x60)) & 0xE3) : uint8_t((flags ^ a) & 0xE3);
        s.recolourable = !own_palette;
        if (clip && (s.x < 0 || s.x > 255)) continue;
        out[count++] = s;
    }
    return count;
}
