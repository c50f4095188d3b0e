/*
 * Stands in for the console behind the game module: the module calls a table of service functions,
 * and these answer from the arrays of one global record. Tests write that record directly, or
 * through the sprite and tile helpers, and then run the module's own entry points. Out-of-range
 * lines are clamped and addresses wrap, so a lookup stays inside its array. Between tests
 * module_reset restores the record first, installs the table and then resets the module's own
 * state.
 */
#include "fake_machine.h"

#include <algorithm>
#include <cstring>

#include "game/vek_capture.h"
#include "game/vek_frame_end.h"
#include "game/vek_hooks.h"
#include "game/vek_lifecycle.h"
#include "game/vek_logs.h"
#include "game/vek_rink.h"
#include "game/vek_settings.h"
#include "game/vek_tracking.h"

FakeMachine fake;

namespace {

const uint32_t* present(int* width, int* height) {
    // Counted here and in the line_mask and line_sprite16 services; the other services leave the
    // count alone.
    ++fake.machine_reads;
    *width = fake.width;
    *height = fake.height;
    return fake.picture;
}
uint8_t line_mask(int line) {
    ++fake.machine_reads;
    return fake.mask[std::clamp(line, 0, 239)];
}
int line_sprite16(int line) {
    ++fake.machine_reads;
    return fake.sprite16[std::clamp(line, 0, 239)];
}
uint16_t line_sprite_table(int line) { return fake.sprite_table[std::clamp(line, 0, 239)]; }
uint16_t line_bg_table(int line) { return fake.bg_table[std::clamp(line, 0, 239)]; }
unsigned line_scroll_x(int line) { return fake.scroll_x[std::clamp(line, 0, 239)]; }
unsigned line_scroll_y(int line) { return fake.scroll_y[std::clamp(line, 0, 239)]; }
const uint8_t* oam() { return fake.oam; }
// Addresses wrap at 8 KB: 0x2005 reads byte 0x0005.
uint8_t chr_peek(uint16_t address) { return fake.chr[address & 0x1FFF]; }
uint8_t nametable_peek(uint16_t address) { return fake.nametable[address & 0xFFF]; }
uint32_t palette_rgb(unsigned index) { return fake.palette[index & 31]; }
const uint8_t* opaque_mask() { return fake.opaque; }
void background_enable(bool on) { fake.background_enabled = on; }
bool pictures_composed() { return fake.pictures_composed; }
// Without a background layer the caller's buffer is left untouched; otherwise it must hold 256 *
// 240 pixels.
bool background_to_rgb(uint32_t* out) {
    if (!fake.has_background) return false;
    std::memcpy(out, fake.background, sizeof fake.background);
    return true;
}
const uint8_t* cpu_ram() { return fake.ram; }
// The 2 KB of RAM repeat through 0x1FFF, so a write to 0x08C0 lands in 0xC0. Higher addresses are
// refused and change nothing.
bool poke_ram(uint16_t address, uint8_t value) {
    if (address >= 0x2000) return false;
    fake.ram[address & 0x7FF] = value;
    return true;
}
const uint8_t* prg(size_t* size) {
    *size = fake.prg.size();
    return fake.prg.data();
}

// Filled by position, so the order must match the members of VekMachine. Services of the same
// signature, such as the two scroll readers, would swap without a compile error.
const VekMachine fake_services = {
    present,  line_mask,      line_sprite16, line_sprite_table, line_bg_table,     line_scroll_x,
    line_scroll_y, oam,       chr_peek,      nametable_peek,    palette_rgb,       opaque_mask,
    background_enable, background_to_rgb, cpu_ram, poke_ram, prg, pictures_composed,
};

}  // namespace

void fake_reset() {
    fake.width = 256;
    fake.height = 240;
    for (int i = 0; i < 256 * 240; ++i) {
        fake.picture[i] = 0xFF101010u;
        fake.background[i] = 0xFF101010u;
        fake.opaque[i] = 0;
    }
    for (int line = 0; line < 240; ++line) {
        fake.mask[line] = 0x1E;
        fake.sprite16[line] = 0;
        fake.sprite_table[line] = 0;
        fake.bg_table[line] = 0x1000;
        fake.scroll_x[line] = 0;
        // Each record holds the scroll already advanced to its line, so a steady picture counts up
        // by one per line.
        fake.scroll_y[line] = uint16_t(line);
    }
    // A y of 255 lies below the 240 visible lines, which hides all 64 sprites.
    std::memset(fake.oam, 0xFF, sizeof fake.oam);
    std::memset(fake.chr, 0, sizeof fake.chr);
    std::memset(fake.nametable, 0, sizeof fake.nametable);
    // Gives each entry its own opaque colour; entry 1 is 0xFF070503. Even at 31 no product exceeds
    // a byte, so the channels do not carry into each other.
    for (int i = 0; i < 32; ++i) fake.palette[i] = 0xFF000000u | uint32_t(i * 0x070503);
    fake.has_background = true;
    fake.background_enabled = false;
    fake.pictures_composed = true;
    std::memset(fake.ram, 0, sizeof fake.ram);
    fake.prg.assign(128 * 1024, 0);
    fake.machine_reads = 0;
}

const VekMachine* fake_machine() { return &fake_services; }

void fake_sprite(int entry, int x, int y, uint8_t tile, uint8_t attribute) {
    // The y is stored as given, so the sprite's first visible line is y + 1.
    fake.oam[4 * entry] = uint8_t(y);
    fake.oam[4 * entry + 1] = tile;
    fake.oam[4 * entry + 2] = attribute;
    fake.oam[4 * entry + 3] = uint8_t(x);
}

// The low bit of the index fills the first bit plane and the high bit the second, 8 bytes later.
// Index 2 for tile 2 at base 0 clears 0x20 to 0x27 and sets 0x28 to 0x2F.
void fake_solid_tile(int base, uint8_t tile, int index) {
    for (int row = 0; row < 8; ++row) {
        fake.chr[(base + tile * 16 + row) & 0x1FFF] = (index & 1) ? 0xFF : 0;
        fake.chr[(base + tile * 16 + row + 8) & 0x1FFF] = (index & 2) ? 0xFF : 0;
    }
}

void module_reset() {
    fake_reset();
    vek_use_machine(fake_machine());
    vek_logs_close();
    vek_settings_reset();
    vek_set_present_rate_slot(0);
    vek_period_patch_reset();
    vek_state = VekFrameState{};
    // Clears the pending count along with the pixels, so nothing an earlier test learned remains
    // to be saved.
    std::memset(&vek_rink, 0, sizeof vek_rink);
    vek_reset_tracking();
    // Keeps a capture built from the previous test's machine from being reused.
    vek_mark_stale();
}
