// Catching the picture unit up by many half-dots at once must leave what
// stepping them one by one leaves: from states taken out of running
// cartridges at many points of a frame, both ways run the same number of
// half-dots and the whole machine image (PPU record, picture, line records,
// background mask, board registers), the fast class, the counters and the
// frame signals must match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cartridge/cart_loader.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "machine/machine.h"
#include "records/background_layer.h"
#include "records/cart.h"
#include "records/clock_bus_state.h"
#include "records/frame_signals.h"
#include "records/ntsc_schedule.h"
#include "runtime/cyc_state.h"
#include "state_test_support.h"
#include "tests/test_cartridges.h"
#include "video_audio/ppu.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The half the clock runs next: under NTSC the ticks with (tick + align)
// even alternate second and first halves.
bool first_half_next() {
    unsigned tick = clock_bus.hw.tick;
    const unsigned align = clock_bus.hw.align & 3u;
    if ((tick + align) & 1u) tick += 1;
    return (tick + align) % 4 == 0;
}

struct Outcome {
    std::vector<uint8_t> image;
    std::vector<uint8_t> background_layer;
    uint8_t fast_class;
    PpuCounters counters;
    uint8_t frame_done, mid_frame_mark, leave_native;
};

// The background layer lives outside the machine image; each run starts
// from the same one.
BackgroundLayer start_layer;

void run_halves(uint32_t halves, bool& first, bool engine) {
    if (engine) {
        ppu_run_half_dots(halves, first);
        first ^= (halves & 1) != 0;
    } else {
        for (uint32_t i = 0; i < halves; ++i, first = !first) {
            if (first) ppu_first_half_dot();
            else ppu_second_half_dot();
        }
    }
}

// between, if given, changes the machine halfway through the run, as a CPU
// access between two catch-ups would.
Outcome run_from(const std::vector<uint8_t>& start, uint32_t halves, bool first, bool engine,
                 void (*between)() = nullptr) {
    char error[128] = "";
    EXPECT_TRUE(state_load_memory(start.data(), start.size(), error, sizeof error)) << error;
    cyc_background = start_layer;
    frame_done = mid_frame_mark = leave_native = 0;
    ppu_counters = {};
    if (between) {
        run_halves(halves / 2, first, engine);
        between();
        run_halves(halves - halves / 2, first, engine);
    } else {
        run_halves(halves, first, engine);
    }
    const uint8_t* layer = reinterpret_cast<const uint8_t*>(&cyc_background);
    return {save_image(),
            {layer, layer + sizeof cyc_background},
            ppu_fast_class,
            ppu_counters,
            frame_done,
            mid_frame_mark,
            leave_native};
}

size_t first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? size_t(-1) : std::min(a.size(), b.size());
}

struct Cartridge {
    std::string path;
    int warm_up_frames;
    uint8_t buttons;  // held from the start, so games leave their title screens
};

class PpuCatchUp : public ::testing::TestWithParam<Cartridge> {
protected:
    void TearDown() override {
        machine_set_buttons(0, 0);
        cyc_background = {};
    }
};

// What each run starts from, besides the state as the game left it.
enum class Variant {
    as_left,
    blanked,           // rendering off, an I/O latch decaying within the runs
    all_shown,         // greyscale, every emphasis bit, both left columns shown
    clipped_tall,      // 8x16 sprites, both left columns clipped, one emphasis bit
    crowded_sprites,   // OAM full of sprites: overflow, priority, flips, sprite 0 over the background
    background_layer,  // the background-only layer recording beside the picture
    stacked_sprites,   // a dozen sprites a line ahead: secondary OAM full, the overflow search and its defect
    misaligned_oam,    // OAM address moved off an entry's first byte mid-line
    line_end,          // stepped on to the end of a visible line (sprite slots, prefetch, unused reads)
    line_end_crowded,  // the same with OAM crowded by 8x16 sprites, flipped and out of range
    line_end_stacked,    // the same with secondary OAM full (its last slot in range) and the overflow set
    line_end_offscreen,  // the same with every sprite below the picture: secondary OAM holds filler and a Y byte
    line_end_switched,   // the same with rendering switched off or on halfway through each run, sprites crowded
    odd_oam2,            // at a visible line's dot 0 or 256, secondary OAM's address off 0 or marked full and
                         // no reset pending (as a loaded state may leave it)
    edge_sprites,      // Y bytes on the first and last lines of their sprites and just outside,
                       // moved and the height switched halfway through each run
    line_edges,        // stepped on to a visible line's first or last dots, sprites crowded, left columns clipped or not
    prerender_line,    // stepped on to the pre-render line's events, odd and even frames
    // The background layer switched on here, its pipeline still empty, with:
    layer_crowded,  // sprites in front of and behind the background, greyscale, every emphasis bit
    layer_blanked,  // rendering off with greyscale and emphasis: backdrop pixels in bulk
    layer_line_end,  // the line end's last pixels (the last line's complete the layer), a stale stage
    maps_switched,   // the mirroring, the CHR pages or both switched halfway through each run, sprites crowded
    background_hidden,  // sprites alone shown, the left columns clipped or not, the background layer on or off
    scrolled,           // v and fine X anywhere, every attribute quadrant its own palette
    clear_entered,      // at a dot of a visible line's secondary-OAM clear, its address anywhere, full or not
    palette_switched,   // a quarter of the palette changed halfway through each run, sprites crowded
    blank_edges,        // rendering switched off as a line's sprites are loaded, the next line's first or last
                        // dots reached blank (the X counters still counting), rendering back on between runs
                        // on every other point
    zapper_blanked,     // rendering off over a white backdrop, the Zapper aimed at the right edge of a line ahead
    pages_reordered     // each pattern table's four 1 KB CHR pages mapped out of order, scrolled anywhere
};
constexpr Variant variants[] = {
    Variant::as_left,           Variant::blanked,           Variant::all_shown,         Variant::clipped_tall,
    Variant::crowded_sprites,   Variant::background_layer,  Variant::stacked_sprites,   Variant::misaligned_oam,
    Variant::line_end,          Variant::line_end_crowded,  Variant::line_end_stacked,  Variant::line_end_offscreen,
    Variant::line_end_switched, Variant::odd_oam2,          Variant::edge_sprites,      Variant::line_edges,
    Variant::prerender_line,    Variant::layer_crowded,     Variant::layer_blanked,     Variant::layer_line_end,
    Variant::maps_switched,     Variant::background_hidden, Variant::scrolled,          Variant::clear_entered,
    Variant::palette_switched,  Variant::blank_edges,       Variant::zapper_blanked,    Variant::pages_reordered};
const char* const variant_names[] = {"",
                                     ", rendering off",
                                     ", all shown",
                                     ", clipped 8x16",
                                     ", crowded sprites",
                                     ", background layer",
                                     ", stacked sprites",
                                     ", misaligned OAM",
                                     ", line end",
                                     ", line end, crowded 8x16",
                                     ", line end, secondary OAM full",
                                     ", line end, sprites off screen",
                                     ", line end, rendering switched between runs",
                                     ", secondary OAM's address off 0 or full",
                                     ", edge sprites, moved between runs",
                                     ", line edges",
                                     ", pre-render line",
                                     ", background layer, crowded, greyscale",
                                     ", background layer, rendering off, greyscale",
                                     ", background layer, line end",
                                     ", maps switched between runs",
                                     ", background hidden",
                                     ", scrolled",
                                     ", entered mid-clear",
                                     ", palette switched between runs",
                                     ", blank line edges, rendering switched between runs",
                                     ", rendering off, Zapper at the right edge",
                                     ", CHR pages out of order"};

uint8_t control_register() {
    return uint8_t(ppu.nmi_enable << 7 | ppu.sprite16 << 5 | ppu.bg_table << 4 | ppu.sprite_table << 3 |
                   ppu.inc32 << 2 | ((ppu.t >> 10) & 3));
}

void crowd_sprites(uint64_t spread) {
    // Sprites spread over every line, several to a line, with every
    // attribute; sprite 0 sits on the lines just ahead.
    for (unsigned i = 0; i < 64; ++i) {
        ppu.oam[4 * i] = uint8_t((i * 29 + (spread >> 20)) % 240);
        ppu.oam[4 * i + 1] = uint8_t(i * 7 + (spread >> 28));
        ppu.oam[4 * i + 2] = uint8_t(i * 13);
        ppu.oam[4 * i + 3] = uint8_t(i * 37 + (spread >> 36));
    }
    ppu.oam[0] = uint8_t(ppu_scanline() + 1);
}

// Steps the picture unit alone, whole dots in the clock's half order, until
// `there` holds (bounded by two frames).
template <typename Where>
void step_until(Where there) {
    const bool first = first_half_next();
    for (unsigned i = 0; i < 2 * 89342 && !there(); ++i) {
        if (first) {
            ppu_first_half_dot();
            ppu_second_half_dot();
        } else {
            ppu_second_half_dot();
            ppu_first_half_dot();
        }
    }
    ASSERT_TRUE(there());
}

// Rendering switched off where it is on and on where it is off, as a
// $2001 write between two catch-ups would.
void switch_rendering() { ppu_write_register(0x2001, (ppu.show_bg | ppu.show_spr) ? 0x00 : 0x1E); }

// The first 24 entries on the next three lines, sprite 0 among them; the
// rest off screen, but with tile and attribute bytes the overflow search's
// defect reads as Y bytes in range. 8x16 on every other point.
void stack_sprites(uint64_t spread) {
    const unsigned line = ppu_scanline();
    for (unsigned i = 0; i < 64; ++i) {
        ppu.oam[4 * i] = i < 24 ? uint8_t(line + i % 3) : uint8_t(0xF0);
        ppu.oam[4 * i + 1] = uint8_t(line + 1 + i % 2);
        ppu.oam[4 * i + 2] = uint8_t(i * 0x45 + line);
        ppu.oam[4 * i + 3] = uint8_t(i * 11 + (spread >> 36));
    }
    const uint8_t tall = (spread >> 45) & 1 ? 0x20 : 0x00;
    cpu_write_cycle(0x2000, uint8_t((control_register() & ~0x20) | tall));
    cpu_write_cycle(0x2001, 0x1E);
}

// To a dot of 250-339 of a visible line.
void land_at_line_end(uint64_t spread) {
    const unsigned target = 250 + unsigned((spread >> 44) % 90);
    step_until([&] { return ppu_scanline() < 240 && ppu_dot() == target; });
}

// To one of a visible line's first or last dots, on a line of the upper or
// lower half.
void land_at_line_edge(uint64_t spread) {
    constexpr unsigned dots[] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   248, 249,
                                 250, 251, 252, 253, 254, 255, 256, 257, 258, 339, 340};
    const unsigned target = dots[(spread >> 40) % std::size(dots)];
    const unsigned line = (spread >> 50) & 1 ? 0 : 100 + unsigned((spread >> 52) % 139);
    step_until([&] { return ppu_scanline() == line && ppu_dot() == target; });
}

// Rendering switched off (greyscale and emphasis on every other point) at
// the end of a visible line whose sprites were loaded, so the next line
// blanks with the X counters set; then on to one of that line's first or
// last dots, or those of a line further down.
void blank_from_line_edge(uint64_t spread) {
    constexpr unsigned dots[] = {0,   1,   2,   3,   4,   5,   9,   220, 230, 240, 245, 250, 255, 256,
                                 257, 258, 259, 260, 261, 319, 320, 321, 322, 332, 338, 339, 340};
    const unsigned line = 100 + unsigned((spread >> 52) % 130);
    step_until([&] { return ppu_scanline() == line && ppu_dot() == 339 + unsigned((spread >> 51) & 1); });
    cpu_write_cycle(0x2001, (spread >> 47) & 1 ? 0xE1 : 0x00);
    const unsigned target = dots[(spread >> 40) % std::size(dots)];
    const unsigned next = line + 1 + unsigned((spread >> 48) & 1) * 3;
    step_until([&] { return ppu_scanline() == next && ppu_dot() == target; });
}

// To one of the pre-render line's events (the flag clear at dot 1, the
// secondary-OAM resets of dots 63 and 255, the vertical copies of 280-304,
// the skipped dot's decision at 339) or its neighbours, on an odd or an
// even frame.
void land_in_prerender_line(uint64_t spread) {
    constexpr unsigned dots[] = {0,   1,   2,   3,   5,   7,   8,   9,   16,  56,  57,  63,  64,  65,  66,
                                 248, 249, 251, 253, 255, 256, 257, 258, 279, 280, 292, 304, 305, 336, 337,
                                 338, 339, 340};
    const unsigned target = dots[(spread >> 40) % std::size(dots)];
    const unsigned odd = (spread >> 50) & 1;
    step_until([&] { return ppu_scanline() == 261 && ppu_dot() == target && ppu.odd_frame == odd; });
}

// Entries in groups of four aimed at the lines ahead, one group a line:
// the group's line is the first and the last line of two sprites and the
// line just before and just after the other two. OAM's address lands on
// an entry's first byte that is not a tile's (the evaluation reaches the
// last entry partway through a tile), 8x16 on every other point.
void edge_sprites(uint64_t spread) {
    const bool tall = (spread >> 46) & 1;
    const unsigned height = tall ? 16 : 8;
    const unsigned line = ppu_scanline();
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned target = line + 1 + (i / 4 + unsigned(spread >> 50)) % 12;
        const unsigned offsets[4] = {0, height - 1, height, 0xFF};  // 0xFF: one line below the target
        ppu.oam[4 * i] = uint8_t(target - offsets[i % 4]);
        ppu.oam[4 * i + 1] = uint8_t(i * 5);
        ppu.oam[4 * i + 2] = uint8_t(i * 0x29);
        ppu.oam[4 * i + 3] = uint8_t(i * 19 + (spread >> 36));
    }
    cpu_write_cycle(0x2000, uint8_t((control_register() & ~0x20) | (tall ? 0x20 : 0)));
    cpu_write_cycle(0x2001, 0x1E);
    cpu_write_cycle(0x2003, uint8_t(4 + 4 * ((spread >> 40) % 3)));
}

// Every Y byte one line down and the other height, as a DMA and a $2000
// write between two catch-ups would leave them.
void move_sprites() {
    for (unsigned i = 0; i < 64; ++i) ppu.oam[4 * i] = uint8_t(ppu.oam[4 * i] + 1);
    ppu.sprite16 ^= 1;
}

// What switch_maps changes: bit 0 the mirroring, bit 1 the CHR pages.
unsigned maps_to_switch = 3;

// The board's maps changed between two catch-ups, as a mapper write would:
// vertical and horizontal mirroring swapped, each 1 KB CHR slot showing
// the next slot's page.
void switch_maps() {
    if (maps_to_switch & 1)
        cart.mirroring = cart.mirroring == mirroring_vertical ? mirroring_horizontal : mirroring_vertical;
    if (maps_to_switch & 2) std::rotate(std::begin(cart.chr_map), std::begin(cart.chr_map) + 1, std::end(cart.chr_map));
}

// v anywhere (coarse X up to the name table's last column, so runs wrap
// into the next table at any tile), fine X 0-7, and the attribute bytes of
// every name table filled so that neighbouring quadrants differ.
void scroll_anywhere(uint64_t spread) {
    for (unsigned table = 0; table < 2; ++table)
        for (unsigned i = 0; i < 64; ++i)
            ppu.ciram[table * 0x400 + 0x3C0 + i] = uint8_t(0x1B + 0x47 * i + 0x93 * table + (spread >> 30));
    const unsigned v = unsigned(spread >> 35) & 0x7FFF;
    cpu_write_cycle(0x2006, uint8_t(v >> 8));
    cpu_write_cycle(0x2006, uint8_t(v));
    cpu_write_cycle(0x2005, uint8_t(spread >> 52));  // fine X: its low three bits
    cpu_write_cycle(0x2005, 0);
}

// Which eight palette entries switch_palette changes.
unsigned palette_quarter = 0;

// One quarter of the palette changed between two catch-ups, as $2007
// writes would.
void switch_palette() {
    for (unsigned i = 0; i < 8; ++i) ppu.palette[8 * palette_quarter + i] ^= 0x15;
}

void apply(Variant variant, uint64_t spread) {
    switch (variant) {
    case Variant::as_left: break;
    case Variant::blanked:
        cpu_write_cycle(0x2001, 0x00);
        cpu_write_cycle(0x2002, 0xA5);
        ppu.io_decay_clock = ppu.io_decay_next - (spread >> 40) % 4000;
        break;
    case Variant::all_shown: cpu_write_cycle(0x2001, 0xFF); break;
    case Variant::clipped_tall:
        cpu_write_cycle(0x2000, uint8_t(control_register() | 0x20));
        cpu_write_cycle(0x2001, 0x38);
        break;
    case Variant::crowded_sprites:
        crowd_sprites(spread);
        cpu_write_cycle(0x2001, 0x1E);
        break;
    case Variant::background_layer: cyc_background.enabled = 1; break;
    case Variant::line_end: land_at_line_end(spread); break;
    case Variant::line_end_crowded:
        crowd_sprites(spread);
        cpu_write_cycle(0x2000, uint8_t(control_register() | 0x20));
        cpu_write_cycle(0x2001, 0x1E);
        land_at_line_end(spread);
        break;
    case Variant::line_end_stacked:
        // Stacked a line or two ahead of the line end they are stepped to.
        step_until([] { return ppu_scanline() < 236; });
        stack_sprites(spread);
        land_at_line_end(spread);
        break;
    case Variant::line_end_offscreen:
        for (unsigned i = 0; i < 64; ++i) {
            ppu.oam[4 * i] = uint8_t(0xF0 + (i * 7 + (spread >> 40)) % 16);
            ppu.oam[4 * i + 1] = uint8_t(i * 3);
            ppu.oam[4 * i + 2] = uint8_t(i * 0x35);
            ppu.oam[4 * i + 3] = uint8_t(i * 7);
        }
        cpu_write_cycle(0x2001, 0x1E);
        land_at_line_end(spread);
        break;
    case Variant::line_end_switched:
        crowd_sprites(spread);
        cpu_write_cycle(0x2001, 0x1E);
        land_at_line_end(spread);
        if ((spread >> 49) & 1) switch_rendering();
        break;
    case Variant::odd_oam2: {
        crowd_sprites(spread);
        cpu_write_cycle(0x2001, 0x1E);
        const unsigned dot = (spread >> 47) & 1 ? 0 : 256;
        step_until([&] { return ppu_scanline() < 240 && ppu_dot() == dot; });
        ppu.oam2_addr = uint8_t((spread >> 40) % 32);
        ppu.oam2_full = (spread >> 48) & 1;
        ppu.oam2_reset = 0;
        break;
    }
    case Variant::line_edges:
        crowd_sprites(spread);
        cpu_write_cycle(0x2001, (spread >> 47) & 1 ? 0x18 : 0x1E);
        land_at_line_edge(spread);
        break;
    case Variant::prerender_line: land_in_prerender_line(spread); break;
    case Variant::stacked_sprites: stack_sprites(spread); break;
    case Variant::misaligned_oam: cpu_write_cycle(0x2003, uint8_t(1 + 4 * ((spread >> 40) % 63))); break;
    case Variant::edge_sprites: edge_sprites(spread); break;
    case Variant::layer_crowded:
        crowd_sprites(spread);
        cpu_write_cycle(0x2001, 0xFF);
        cyc_background.enabled = 1;
        break;
    case Variant::layer_blanked:
        cpu_write_cycle(0x2001, 0xE1);
        cyc_background.enabled = 1;
        break;
    case Variant::layer_line_end:
        cyc_background.enabled = 1;
        land_at_line_end(spread);
        // As a state load without a layer to restore leaves the pipeline.
        cyc_background.colour[(spread >> 50) % 4] ^= 0x15;
        break;
    case Variant::maps_switched:
        crowd_sprites(spread);
        cpu_write_cycle(0x2001, 0x1E);
        maps_to_switch = 1 + unsigned((spread >> 40) % 3);
        break;
    case Variant::background_hidden:
        crowd_sprites(spread);
        cpu_write_cycle(0x2001, (spread >> 47) & 1 ? 0x10 : 0x14);
        cyc_background.enabled = (spread >> 48) & 1;
        break;
    case Variant::scrolled:
        cpu_write_cycle(0x2001, 0x1E);
        scroll_anywhere(spread);
        break;
    case Variant::clear_entered: {
        crowd_sprites(spread);
        cpu_write_cycle(0x2001, 0x1E);
        const unsigned dot = 8 + unsigned((spread >> 40) % 50);
        step_until([&] { return ppu_scanline() < 240 && ppu_dot() == dot; });
        ppu.oam2_addr = uint8_t((spread >> 46) % 32);
        ppu.oam2_full = (spread >> 51) & 1;
        break;
    }
    case Variant::palette_switched:
        crowd_sprites(spread);
        cpu_write_cycle(0x2001, 0x1E);
        palette_quarter = unsigned(spread >> 44) % 4;
        break;
    case Variant::blank_edges:
        crowd_sprites(spread);
        // Some at the right edge, whose X counters run out only at dot 256.
        for (unsigned i = 1; i < 64; i += 3) ppu.oam[4 * i + 3] = uint8_t(0xFF - i % 2);
        cpu_write_cycle(0x2001, 0x1E);
        blank_from_line_edge(spread);
        break;
    case Variant::pages_reordered:
        cpu_write_cycle(0x2001, 0x1E);
        scroll_anywhere(spread);
        // As a board with 1 KB CHR banks may map them: each table's pages
        // reversed, or only its middle two swapped.
        for (unsigned table = 0; table < 2; ++table) {
            uint32_t* const slots = cart.chr_map + 4 * table;
            if ((spread >> (41 + table)) & 1) std::reverse(slots, slots + 4);
            else std::swap(slots[1], slots[2]);
        }
        break;
    case Variant::zapper_blanked:
        cpu_write_cycle(0x2001, 0x00);
        ppu.palette[0] = 0x30;
        clock_bus.zapper.port = 1;
        clock_bus.zapper.aim_x = int16_t(250 + (spread >> 40) % 6);
        clock_bus.zapper.aim_y = int16_t((ppu_scanline() + 2) % 240);
        break;
    }
}

// The cartridge loaded and powered on, the interpreter alone running it,
// through its warm-up frames.
void power_on_warmed_up(const Cartridge& c) {
    const std::vector<uint8_t> rom = read_file(c.path);
    ASSERT_FALSE(rom.empty()) << c.path;
    ASSERT_TRUE(cart_load_image(rom.data(), rom.size()));
    native_enabled = 0;
    machine_power_on(0);
    machine_set_buttons(0, c.buttons);
    for (int f = 0; f < c.warm_up_frames; ++f) cpu_run_frame();
}

// Fourteen points take about three minutes a cartridge under the
// sanitizers. The normal build runs them all; the sanitizers look for bad
// accesses rather than wrong results, and three points run every variant.
#ifdef __SANITIZE_ADDRESS__
constexpr int catch_up_points = 3;
#else
constexpr int catch_up_points = 14;
#endif

TEST_P(PpuCatchUp, SameMachineAsSteppingEveryHalfDot) {
    const Cartridge& c = GetParam();
    if (c.path.starts_with(ICEBRAND_TESTROMS)) SKIP_WITHOUT_TEST_CARTRIDGES();
    ASSERT_NO_FATAL_FAILURE(power_on_warmed_up(c));

    // Runs of every length that matters: within a dot, a CPU cycle, across
    // line ends, through whole lines and past a frame end.
    const uint32_t lengths[] = {1, 2, 5, 6, 19, 80, 341, 683, 2 * 341 * 7 + 3, 2 * 341 * 30, 2 * 89342 + 1};
    uint64_t spread = 0x9E3779B97F4A7C15ull;
    for (int point = 0; point < catch_up_points; ++point) {
        // Points spread over the frame by a fixed pseudo-random walk of
        // instructions, so mid-line and vertical-blank starts both occur.
        spread = spread * 6364136223846793005ull + 1442695040888963407ull;
        const unsigned instructions = 200 + unsigned((spread >> 33) % 2200);
        for (unsigned i = 0; i < instructions; ++i) cpu_interpret_one();
        const std::vector<uint8_t> resume = save_image();
        ASSERT_FALSE(resume.empty());
        for (Variant variant : variants) {
            char error[128] = "";
            ASSERT_TRUE(state_load_memory(resume.data(), resume.size(), error, sizeof error)) << error;
            apply(variant, spread);
            start_layer = cyc_background;
            const std::vector<uint8_t> start = save_image();
            ASSERT_FALSE(start.empty());
            const bool first = first_half_next();
            for (uint32_t halves : lengths) {
                SCOPED_TRACE("line " + std::to_string(ppu_scanline()) + " dot " + std::to_string(ppu_dot()) + ", " +
                             std::to_string(halves) + " halves" + variant_names[int(variant)]);
                void (*between)() = variant == Variant::edge_sprites        ? move_sprites
                                     : variant == Variant::maps_switched     ? switch_maps
                                     : variant == Variant::line_end_switched ? switch_rendering
                                     : variant == Variant::palette_switched  ? switch_palette
                                     : variant == Variant::blank_edges && (spread >> 49) & 1 ? switch_rendering
                                                                             : nullptr;
                const Outcome engine = run_from(start, halves, first, true, between);
                const Outcome stepped = run_from(start, halves, first, false, between);
                ASSERT_EQ(first_difference(engine.image, stepped.image), size_t(-1));
                ASSERT_EQ(first_difference(engine.background_layer, stepped.background_layer), size_t(-1));
                EXPECT_EQ(engine.fast_class, stepped.fast_class);
                EXPECT_EQ(std::memcmp(&engine.counters, &stepped.counters, sizeof(PpuCounters)), 0);
                EXPECT_EQ(engine.frame_done, stepped.frame_done);
                EXPECT_EQ(engine.mid_frame_mark, stepped.mid_frame_mark);
                EXPECT_EQ(engine.leave_native, stepped.leave_native);
            }
            cyc_background = {};
        }
        char error[128] = "";
        ASSERT_TRUE(state_load_memory(resume.data(), resume.size(), error, sizeof error)) << error;
    }
}

// Steps the picture unit alone, whole dots, until it stands at the end of
// dot `dot` of line `line`, first half next (bounded by two frames).
void land_at_end_of_dot(unsigned line, unsigned dot) {
    if (!first_half_next()) ppu_second_half_dot();
    for (unsigned i = 0; i < 2 * 89342 && !(ppu_scanline() == line && ppu_dot() == dot); ++i) {
        ppu_first_half_dot();
        ppu_second_half_dot();
    }
    ASSERT_TRUE(ppu_scanline() == line && ppu_dot() == dot);
}

// The lag's catch-up runs a visible line's dots 1-8 as one tile from the
// end of its dot 0 where that tile leads to the render class
// (ppu_first_tile_to_render_columns). Taken, it must leave what stepping
// the sixteen half-dots leaves; refused, the machine as it was. From the
// top, middle and bottom lines, with $2001 written some dots before dot 0
// (the left columns clipped either way, rendering switched off or on), its
// delay still in flight or landed, and sprites crowded onto the lines.
TEST_P(PpuCatchUp, FirstTileFromDotZeroLeavesWhatSteppingLeaves) {
    const Cartridge& c = GetParam();
    if (c.path.starts_with(ICEBRAND_TESTROMS)) SKIP_WITHOUT_TEST_CARTRIDGES();
    ASSERT_NO_FATAL_FAILURE(power_on_warmed_up(c));
    const std::vector<uint8_t> resume = save_image();
    ASSERT_FALSE(resume.empty());

    const uint8_t masks[] = {0x1E, 0x18, 0x1A, 0x1C, 0x08, 0x10, 0x00};
    const unsigned lines[] = {0, 1, 117, 239};
    const unsigned dots_before[] = {1, 2, 3, 5, 40};  // where $2001 is written, before dot 0
    unsigned taken = 0, tries = 0;
    for (const unsigned line : lines) {
        for (const uint8_t mask : masks) {
            for (const unsigned before : dots_before) {
                const bool crowded = (tries & 1) != 0;
                ++tries;
                SCOPED_TRACE("line " + std::to_string(line) + " mask " + std::to_string(mask) + ", written " +
                             std::to_string(before) + " dots before dot 0" + (crowded ? ", crowded" : ""));
                // Landed the same way twice, so that both ways start from
                // what stepping left, the class and the access pipeline's
                // rest (which stand outside the image) with it.
                const auto land = [&] {
                    char error[128] = "";
                    ASSERT_TRUE(state_load_memory(resume.data(), resume.size(), error, sizeof error)) << error;
                    if (crowded) crowd_sprites(0x5851F42D4C957F2Dull * tries);
                    // Rendering on up to the write, as a game's frame has it.
                    ppu_write_register(0x2001, 0x1E);
                    land_at_end_of_dot(line == 0 ? 261 : line - 1, 341 - before);
                    ppu_write_register(0x2001, mask);
                    land_at_end_of_dot(line, 0);
                    ppu_counters = {};
                };
                land();
                if (HasFatalFailure()) return;
                const std::vector<uint8_t> start = save_image();
                const bool ran = ppu_first_tile_to_render_columns();
                const Outcome engine{save_image(), {}, ppu_fast_class, ppu_counters, 0, 0, 0};
                land();
                if (HasFatalFailure()) return;
                if (ran) {
                    taken += 1;
                    bool first = true;
                    run_halves(16, first, false);
                    EXPECT_EQ(ppu_dot(), 8u);
                } else {
                    EXPECT_EQ(first_difference(engine.image, start), size_t(-1)) << "refused, yet ran";
                }
                EXPECT_EQ(first_difference(engine.image, save_image()), size_t(-1));
                EXPECT_EQ(engine.fast_class, ppu_fast_class);
                EXPECT_EQ(std::memcmp(&engine.counters, &ppu_counters, sizeof(PpuCounters)), 0);
            }
        }
    }
    // Only boards whose fetches the tiles cannot read directly refuse every time.
    if (c.path.find("mmc5") == std::string::npos) {
        EXPECT_GT(taken, tries / 4);
    }
}

// Nothing changed between two catch-ups: the second starts from the class
// and the dot the first one left.
void split_only() {}

// A vertical-blank line with rendering on runs in bulk across its turn into
// the next line where no line event falls. From points before, at and after
// the turns of lines 239-242 (line 240's dot 0, the flag raised at 241's
// dot 1) and 259-261 (the parity flip at 260's dot 340, the pre-render
// line), on odd and even frames, runs of every length up to thirty dots (so
// that they end on each dot of the turn, split in two or not) and through
// several lines or the whole vertical blank must leave what stepping leaves.
TEST_P(PpuCatchUp, VerticalBlankTurnsLeaveWhatSteppingLeaves) {
    const Cartridge& c = GetParam();
    if (c.path.starts_with(ICEBRAND_TESTROMS)) SKIP_WITHOUT_TEST_CARTRIDGES();
    ASSERT_NO_FATAL_FAILURE(power_on_warmed_up(c));
    const std::vector<uint8_t> resume = save_image();
    ASSERT_FALSE(resume.empty());

    struct Setup {
        const char* name;
        uint8_t mask;        // $2001 before landing
        bool decaying;       // an I/O latch bit drops within the runs, the Zapper plugged in
        void (*between)();   // halfway through each run
    };
    const Setup setups[] = {
        {"rendering on", 0x1E, false, nullptr},
        {"rendering on, greyscale and emphasis, I/O latch decaying, Zapper", 0xF9, true, nullptr},
        {"rendering on, split in two", 0x18, false, split_only},
        {"rendering switched off between runs", 0x1E, false, switch_rendering},
        {"rendering switched on between runs", 0x00, true, switch_rendering},
    };
    struct Point {
        unsigned line, dot;
    };
    // In the order a frame reaches them.
    // The sanitizers look for bad accesses rather than wrong results: they
    // take one point before each turn and a few run lengths through it (the
    // whole test takes about ten minutes a cartridge under them), and leave
    // the rest, with the whole vertical blank in one run, to the normal build.
#ifdef __SANITIZE_ADDRESS__
    const Point points[] = {{240, 338}, {241, 338}, {260, 338}};
    const std::vector<uint32_t> lengths = {1, 2, 3, 8, 21, 60, 2 * 341 + 1};
#else
    const Point points[] = {{239, 326}, {239, 338}, {240, 3},   {240, 326}, {240, 338}, {241, 3},   {241, 326},
                            {241, 338}, {242, 3},   {259, 326}, {259, 338}, {260, 3},   {260, 326}, {260, 338}};
    std::vector<uint32_t> lengths;
    for (uint32_t halves = 1; halves <= 60; ++halves) lengths.push_back(halves);
    for (uint32_t halves : {2 * 341 + 1, 2 * 341 * 3 + 6, 2 * 341 * 22 + 3}) lengths.push_back(halves);
#endif

    for (const Setup& setup : setups) {
        for (uint8_t odd = 0; odd < 2; ++odd) {
            char error[128] = "";
            ASSERT_TRUE(state_load_memory(resume.data(), resume.size(), error, sizeof error)) << error;
            cpu_write_cycle(0x2001, setup.mask);
            if (setup.decaying) {
                cpu_write_cycle(0x2002, 0xA5);
                clock_bus.zapper.port = 1;
            }
            std::vector<uint8_t> walk = save_image();
            for (const Point& point : points) {
                ASSERT_TRUE(state_load_memory(walk.data(), walk.size(), error, sizeof error)) << error;
                step_until([&] { return ppu_scanline() == point.line && ppu_dot() == point.dot && ppu.odd_frame == odd; });
                walk = save_image();
                // A bit drops some dots on, within most runs.
                if (setup.decaying) ppu.io_decay_clock = ppu.io_decay_next - (3 + point.dot % 23);
                start_layer = cyc_background;
                const std::vector<uint8_t> start = save_image();
                const bool first = first_half_next();
                for (uint32_t halves : lengths) {
                    SCOPED_TRACE(std::string(setup.name) + (odd ? ", odd frame" : ", even frame") + ", line " +
                                 std::to_string(point.line) + " dot " + std::to_string(point.dot) + ", " +
                                 std::to_string(halves) + " halves");
                    const Outcome engine = run_from(start, halves, first, true, setup.between);
                    const Outcome stepped = run_from(start, halves, first, false, setup.between);
                    ASSERT_EQ(first_difference(engine.image, stepped.image), size_t(-1));
                    ASSERT_EQ(engine.fast_class, stepped.fast_class);
                    ASSERT_EQ(std::memcmp(&engine.counters, &stepped.counters, sizeof(PpuCounters)), 0);
                    ASSERT_EQ(engine.frame_done, stepped.frame_done);
                    ASSERT_EQ(engine.mid_frame_mark, stepped.mid_frame_mark);
                    ASSERT_EQ(engine.leave_native, stepped.leave_native);
                }
            }
        }
    }
}

const std::string testroms = ICEBRAND_TESTROMS;
const std::string programs = std::string(ICEBRAND_TEST_BINARY_DIR) + "/asm/";

INSTANTIATE_TEST_SUITE_P(
    Cartridges, PpuCatchUp,
    ::testing::Values(Cartridge{testroms + "/homebrew/falling/falling.nes", 40, 0},
                      Cartridge{testroms + "/homebrew/falling/falling.nes", 200, 0x10},
                      Cartridge{testroms + "/homebrew/rhde/rhde.nes", 60, 0},
                      Cartridge{testroms + "/homebrew/rhde/rhde.nes", 300, 0x10},
                      Cartridge{testroms + "/mmc3_irq_tests/4.Scanline_timing.nes", 20, 0},
                      Cartridge{testroms + "/sprite_hit_tests_2005.10.05/08.double_height.nes", 30, 0},
                      Cartridge{testroms + "/sprite_hit_tests_2005.10.05/05.left_clip.nes", 30, 0},
                      Cartridge{testroms + "/ppu_open_bus/ppu_open_bus.nes", 30, 0},
                      Cartridge{testroms + "/AccuracyCoin/AccuracyCoin.nes", 30, 0},
                      Cartridge{programs + "state_mmc5.nes", 10, 0}, Cartridge{programs + "state_mmc2.nes", 10, 0},
                      Cartridge{programs + "state_frames.nes", 10, 0}, Cartridge{programs + "lag_mmc1.nes", 12, 0}),
    [](const ::testing::TestParamInfo<Cartridge>& info) { return "cart" + std::to_string(info.index); });

}  // namespace
