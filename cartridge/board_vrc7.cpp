/*
 * Runs the board's banks and IRQ from the cartridge registers and drives an FM core that is
 * allocated apart from them. Sound writes go to the core and also to a shadow, fm_registers, from
 * which the core can be rebuilt. CPU cycles advance a phase; when it wraps, one sample is taken
 * and held in `output`, which the mix reads until the next. vrc7_fm_power_on has to create the
 * core first, as the sound steps do nothing without it.
 */
#include "cartridge/board_vrc7.h"

#include <cstdlib>
#include <cstring>

#include "cartridge/board_maps.h"
#include "cartridge/fm_core.h"
#include "cartridge/vrc_irq.h"
#include "records/cart.h"
#include "records/clock_bus_state.h"

namespace {

// Owned by this module and null unless board 85 was powered on. set_up_core and fm_reset use it
// unchecked, so their callers test it first.
OpllCore* fm = nullptr;

Vrc7Regs& vrc7() { return *reinterpret_cast<Vrc7Regs*>(cart.regs.vrc7); }

constexpr int fm_clock = 3579545;
constexpr int fm_rate = 49716;
// The sample phase steps so that one FM sample falls every 36 CPU cycles
// on average (the chip's clock / 72 against the CPU's clock / 2).
constexpr uint64_t phase_step = 39374995;
// Step plus wrap make 1417500000, one full turn, and this limit is one below that. 36 steps come
// to 1417499820, 180 short of a turn, so once in a long while a sample takes 37 cycles.
constexpr uint64_t phase_limit = 1417499999;
constexpr uint64_t phase_wrap = 1378125005;
constexpr uint8_t ctrl_sound_reset = 0x40;

// The registers the chip has: the user instrument, test, and channels 0-5.
bool fm_register_exists(uint8_t reg) {
    return reg <= 0x07 || reg == 0x0F || (reg >= 0x10 && reg <= 0x15) || (reg >= 0x20 && reg <= 0x25) ||
           (reg >= 0x30 && reg <= 0x35);
}

void set_up_core() {
    // Read before the reset and put back at the end, so this phase runs on through a sound reset
    // or a rebuild.
    const uint32_t pm_phase = fm->state.pm_phase;
    fm_core_set_chip_kind(fm, fm_chip_vrc7);
    fm_core_reset(fm);
    fm_core_load_patch_set(fm, 1);
    fm_core_set_mute_mask(fm, 0x3FC0);  // channels 6-8 and the rhythm voices are not on the VRC7
    fm->state.input_step = fm->state.output_step;  // one chip update per sample
    fm->state.pm_phase = pm_phase;
}

// Clears the shadow registers along with the core so that the two agree. sample_phase is left
// alone, so the sampling rhythm is not disturbed.
void fm_reset() {
    set_up_core();
    Vrc7Regs& v = vrc7();
    v.fm_address = 0;
    v.output = 0;
    std::memset(v.fm_registers, 0, sizeof v.fm_registers);
}

void update_maps() {
    const BoardRegs& r = cart.regs;
    prg_map_8k(0, r.reg[0]);
    prg_map_8k(1, r.reg[1]);
    prg_map_8k(2, r.reg[2]);
    prg_map_8k(3, (cart.prg_pages_4k >> 1) - 1);
    for (unsigned slot = 0; slot < 8; ++slot) chr_map_1k(slot, r.vrc_chr[slot]);
    cart.regs.wram_readable = cart.regs.wram_writable = (r.ctrl >> 7) & 1;
    static constexpr uint8_t mirroring[4] = {mirroring_vertical, mirroring_horizontal, mirroring_one_screen_0,
                                             mirroring_one_screen_1};
    cart.mirroring = mirroring[r.ctrl & 3];
}

void write_sound(unsigned slot, uint8_t value) {
    // While the reset bit is held, address and data writes are both dropped, from the shadow as
    // well as the core.
    if (cart.regs.ctrl & ctrl_sound_reset) return;
    Vrc7Regs& v = vrc7();
    if (slot == 1) {
        v.fm_address = value;
    } else if (slot == 3 && fm_register_exists(v.fm_address)) {
        v.fm_registers[v.fm_address] = value;
        if (fm) fm_core_write(fm, v.fm_address, value);
    }
}

void write_ctrl(uint8_t value) {
    const uint8_t before = cart.regs.ctrl;
    cart.regs.ctrl = value;
    // Acts when the bit goes from 0 to 1: writing $40 twice resets once, and clearing the bit just
    // lets writes through again.
    if (fm && !(before & ctrl_sound_reset) && (value & ctrl_sound_reset)) fm_reset();
}

}  // namespace

void vrc7_fm_power_on() {
    fm_core_destroy(fm);
    fm = nullptr;
    if (cart.board != 85) return;
    fm = fm_core_create(fm_clock, fm_rate);
    if (!fm) {
        std::fputs("Unable to allocate VRC7 sound core\n", stderr);
        std::exit(1);
    }
    // Zeroed before fm_reset because set_up_core keeps whatever phase it finds.
    fm->state.pm_phase = 0;
    fm_reset();
}

void vrc7_power_on() {
    cart.regs.reg[1] = 1;
    cart.regs.reg[2] = 2;
    cart.regs.irq_prescaler = 341;
    update_maps();
}

void vrc7_write(uint16_t address, uint8_t value) {
    BoardRegs& r = cart.regs;
    const unsigned submapper = cart.header.submapper;
    const unsigned a3 = (address >> 3) & 1, a4 = (address >> 4) & 1;
    const unsigned select = submapper == 1 ? a3 : submapper == 2 ? a4 : (a3 | a4);
    // A5 is the high bit and the selected line the low one. With A4 in use, $9010 is slot 1, the
    // FM address, and $9030 is slot 3, its data.
    const unsigned slot = ((address >> 5) & 1) << 1 | select;
    const unsigned group = address >> 12;
    if (group == 0x9) {
        if (select)
            write_sound(slot, value);
        else if (slot == 0)
            r.reg[2] = value & 0x3F;
        update_maps();
        return;
    }
    if (slot > 1) return;  // only $9000 decodes A5
    switch (group) {
    case 0x8: r.reg[slot] = value & 0x3F; break;
    case 0xA:
    case 0xB:
    case 0xC:
    case 0xD: r.vrc_chr[(group - 0xA) * 2 + slot] = value; break;
    case 0xE:
        if (slot == 0)
            write_ctrl(value);
        else
            r.irq_latch = value;
        break;
    case 0xF:
        if (slot == 0)
            vrc_irq_control(value);
        else
            vrc_irq_acknowledge();
        break;
    default: break;
    }
    update_maps();
}

void vrc7_cycle() {
    vrc_irq_cycle();
    vrc7_run_sound_cycles(1);
}

void vrc7_run_sound_cycles(uint32_t cycles) {
    // Submapper 1 gets no sound at all: its phase stands still and `output` keeps its value.
    if (cart.header.submapper == 1 || !fm) return;
    Vrc7Regs& v = vrc7();
    for (uint32_t i = 0; i < cycles; ++i) {
        if (v.sample_phase + phase_step <= phase_limit) {
            v.sample_phase += phase_step;
            continue;
        }
        // The test above failed, so sample_phase is at least 1378125005, exactly phase_wrap, and
        // the unsigned subtraction cannot go below zero.
        v.sample_phase -= phase_wrap;
        const bool muted = cart.regs.ctrl & ctrl_sound_reset;
        if (muted) {
            fm->state.am_phase = 0;
            fm->state.am_level = 0;
        }
        // The core is sampled even while muted, so it keeps advancing; just the held output is
        // forced to 0, as it also is by bit 2 of register $0F.
        const int16_t sample = fm_core_sample(fm);
        v.output = (muted || (v.fm_registers[0x0F] & 4)) ? 0 : sample;
    }
}

// The factor is -1/32768, so a sample of 16384 becomes -0.5.
double vrc7_mix() { return vrc7().output * -0.000030517578125; }

uint64_t vrc7_hash(uint64_t h) {
    const Vrc7Regs& v = vrc7();
    const auto add = [&h](uint64_t field) { h = h * 131 + field; };
    add(v.fm_address);
    add(v.sample_phase);
    add(uint64_t(int64_t(v.output)));
    for (uint8_t reg : v.fm_registers) add(reg);
    if (fm) {
        for (int16_t out : fm->state.channel_out) add(uint64_t(int64_t(out)));
        // Operators are hashed as raw bytes, so a change to their layout changes the hash.
        const uint8_t* ops = reinterpret_cast<const uint8_t*>(fm->state.operators);
        for (size_t i = 0; i < sizeof fm->state.operators; ++i) add(ops[i]);
    }
    return h;
}

void vrc7_state_text(FILE* out) {
    const Vrc7Regs& v = vrc7();
    std::fprintf(out, "cart.vrc7.address %02X\ncart.vrc7.phase %llu\ncart.vrc7.output %d\n", v.fm_address,
                 static_cast<unsigned long long>(v.sample_phase), v.output);
    for (int i = 0; i < 64; ++i) std::fprintf(out, "cart.vrc7.reg%02X %02X\n", i, v.fm_registers[i]);
}

size_t board_fm_state_size() { return fm ? sizeof(FmCoreState) : 0; }

bool board_fm_state_save(uint8_t* out, size_t size) {
    if (!fm || size != sizeof(FmCoreState)) return false;
    std::memcpy(out, &fm->state, sizeof(FmCoreState));
    return true;
}

bool board_fm_state_load(const uint8_t* data, size_t size, bool apply) {
    if (!fm || size != sizeof(FmCoreState)) return false;
    // Copying into a local avoids any alignment demand on `data`, and checking it there means a
    // rejected state leaves the core untouched. With `apply` false the call is a dry run that
    // reports whether the state would load.
    FmCoreState staged;
    std::memcpy(&staged, data, sizeof staged);
    if (!fm_core_state_fits(fm, staged)) return false;
    if (apply) fm->state = staged;
    return true;
}

// Resets the core and replays the shadow registers into it in ascending order, skipping numbers
// the chip lacks, just as write_sound does. Without a core there is nothing to do.
void board_vrc7_rebuild_core() {
    if (!fm) return;
    Vrc7Regs saved = vrc7();
    set_up_core();
    Vrc7Regs& v = vrc7();
    v = saved;
    for (unsigned reg = 0; reg < 64; ++reg)
        if (fm_register_exists(uint8_t(reg))) fm_core_write(fm, reg, v.fm_registers[reg]);
}
