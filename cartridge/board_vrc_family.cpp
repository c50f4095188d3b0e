/*
 * Routes each cartridge event to the code of one VRC chip by looking at cart.board, and keeps no
 * state of its own. In the switches the vrc24 functions are the default branch, so a board number
 * without a case lands there. Time passes either one cycle per call or in a batch that has to end
 * in the same state as that many single cycles.
 */
#include "cartridge/board_vrc_family.h"

#include "cartridge/board.h"
#include "cartridge/board_vrc.h"
#include "cartridge/board_vrc6.h"
#include "cartridge/board_vrc7.h"
#include "cartridge/vrc_irq.h"
#include "records/cart.h"

namespace {

bool is_vrc6() { return cart.board == board_vrc6a || cart.board == board_vrc6b; }

}  // namespace

void vrc_family_power_on() {
    switch (cart.board) {
    case board_vrc1: vrc1_power_on(); break;
    case board_vrc3: vrc3_power_on(); break;
    case board_vrc6a:
    case board_vrc6b: vrc6_power_on(); break;
    case board_vrc7: vrc7_power_on(); break;
    default: vrc24_power_on(); break;
    }
}

bool vrc_family_write(uint16_t address, uint8_t value) {
    if (address < 0x6000) return false;
    if (address < 0x8000) {
        // Only the vrc24 boards look at $6000-$7FFF themselves; for the others the result is false
        // and the write goes on to the generic PRG-RAM.
        const bool vrc24 = cart.board != board_vrc1 && cart.board != board_vrc3 && !is_vrc6() &&
                           cart.board != board_vrc7;
        return vrc24 && vrc24_wram_write(address, value);
    }
    switch (cart.board) {
    case board_vrc1: vrc1_write(address, value); break;
    case board_vrc3: vrc3_write(address, value); break;
    case board_vrc6a:
    case board_vrc6b: vrc6_write(address, value); break;
    case board_vrc7: vrc7_write(address, value); break;
    default: vrc24_write(address, value); break;
    }
    // Register writes from $8000 up also return false: true is kept for $6000-$7FFF writes that
    // must stay out of PRG-RAM.
    return false;
}

bool vrc_family_read(uint16_t address, uint8_t& value, bool& handled) {
    handled = false;
    switch (cart.board) {
    case board_vrc1:
    case board_vrc3:
    case board_vrc6a:
    case board_vrc6b:
    case board_vrc7: return false;
    default: return vrc24_wram_read(address, value, handled);
    }
}

void vrc_family_cycle() {
    switch (cart.board) {
    case board_vrc3: vrc3_cycle(); break;
    case board_vrc6a:
    case board_vrc6b: vrc6_cycle(); break;
    case board_vrc7: vrc7_cycle(); break;
    default: vrc24_cycle(); break;
    }
}

uint32_t vrc_family_quiet_cycles() { return cart.board == board_vrc3 ? vrc3_quiet_cycles() : vrc_irq_quiet_cycles(); }

void vrc_family_run_cycles(uint32_t cycles) {
    if (is_vrc6()) {
        vrc6_run_cycles(cycles);
    } else if (cart.board == board_vrc3) {
        // VRC3 has no batch form, so its cycles are stepped one by one.
        for (uint32_t i = 0; i < cycles; ++i) vrc3_cycle();
    } else {
        vrc_irq_run_cycles(cycles);
        // On VRC7 the IRQ counter runs all its cycles first and the sound catches up afterwards;
        // both get the same count.
        if (cart.board == board_vrc7) vrc7_run_sound_cycles(cycles);
    }
}

bool vrc_family_has_sound() { return is_vrc6() || cart.board == board_vrc7; }

// Call this only when vrc_family_has_sound is true, because any board but VRC6 is sent to the VRC7
// mixer.
double vrc_family_mix() { return is_vrc6() ? vrc6_mix() : vrc7_mix(); }

uint16_t vrc_family_nametable_page(uint16_t ppu_address, uint16_t by_mirroring) {
    return is_vrc6() ? vrc6_nametable_page(ppu_address) : by_mirroring;
}

bool vrc_family_nametable_read(uint16_t ppu_address, bool read_strobe, uint8_t& value) {
    // On other boards the && stops before the call, so value stays untouched and false is
    // returned.
    return is_vrc6() && vrc6_nametable_read(ppu_address, read_strobe, value);
}

bool vrc_family_nametable_write(uint16_t ppu_address, uint8_t value) {
    return is_vrc6() && vrc6_nametable_write(ppu_address, value);
}

uint64_t vrc_family_hash(uint64_t h) {
    if (is_vrc6()) return vrc6_hash(h);
    return cart.board == board_vrc7 ? vrc7_hash(h) : h;
}

void vrc_family_state_text(FILE* out) {
    if (cart.board == board_vrc7) vrc7_state_text(out);
    if (is_vrc6()) vrc6_state_text(out);
}
