// One fuzz input: decode and load it as a cartridge image; when it loads,
// drive the board with writes, reads and PPU addresses taken from the
// input's own bytes and check after each step that every bank map entry
// stays inside the memory the loader allocated.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "cartridge/board.h"
#include "cartridge/cart_loader.h"
#include "core/bus.h"
#include "core/clock.h"
#include "machine/machine.h"
#include "records/cart.h"

volatile uint8_t fuzz_cart_sink;  // keeps the reads from being optimised away
unsigned long long fuzz_cart_loaded;  // inputs that loaded as a cartridge

namespace {

[[noreturn]] void broken(const char* what, unsigned slot, uint32_t entry) {
    std::fprintf(stderr, "fuzz_cart: board %u %s slot %u entry %08X\n", cart.board, what, slot, entry);
    std::abort();
}

void check_maps() {
    const uint64_t prg_bytes = uint64_t(cart.prg_pages_4k) << 12;
    for (unsigned slot = 0; slot < 8; ++slot) {
        const uint32_t entry = cart.prg_map[slot];
        if (entry & prg_map_open_bus) continue;
        if (entry & prg_map_ram_bit) {
            if ((entry & 0x7FFFFFFFu) + 0x1000u > prg_ram_capacity) broken("PRG-RAM", slot, entry);
        } else if (entry + uint64_t(0x1000) > prg_bytes) {
            broken("PRG", slot, entry);
        }
    }
    const uint64_t chr_bytes =
        std::max<uint64_t>(uint64_t(cart.chr_pages_1k) << 10, uint64_t(cart.chr_ram_offset) + cart.chr_ram_size);
    for (unsigned slot = 0; slot < 8; ++slot)
        if (cart.chr_map[slot] + uint64_t(0x400) > chr_bytes) broken("CHR", slot, cart.chr_map[slot]);
}

void touch_everything(uint8_t& sink) {
    uint8_t value = 0;
    for (uint32_t address = 0x6000; address < 0x10000; address += 0x3F1)
        if (bus_peek(uint16_t(address), value)) sink ^= value;
    for (uint16_t address = 0; address < 0x2000; address += 0x1F3) sink ^= board_chr_read(address);
    for (uint16_t address = 0x4020; address < 0x8000; address += 0x1FD) {
        value = 0;
        if (board_cpu_read(address, value)) sink ^= value;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NesHeaderInfo info;
    cart_decode_header(data, size, info);
    char message[160];
    if (!cart_load_image(data, size, message, sizeof message)) return 0;
    fuzz_cart_loaded += 1;
    check_maps();

    // The last bytes of the input drive the board: 4 bytes per step.
    uint8_t sink = 0;
    const size_t steps = size < 16 + 256 ? 0 : 64;
    const uint8_t* script = data + size - steps * 4;
    for (size_t step = 0; step < steps; ++step) {
        const uint8_t* s = script + step * 4;
        const uint16_t address = uint16_t(0x4020 + ((s[0] << 8 | s[1]) % (0x10000 - 0x4020)));
        clock_bus.hw.cycles += 1 + (s[3] & 3);
        switch (s[3] >> 6) {
        case 0:
        case 1: board_cpu_write(address, s[2]); break;
        case 2: board_ppu_addr_watch(uint16_t((s[0] << 8 | s[2]) & 0x3FFF)); break;
        default:
            for (int i = 0; i < s[2]; ++i) board_cpu_cycle();
            board_note_ppudata_read();
            break;
        }
        check_maps();
    }
    touch_everything(sink);
    board_irq_line();
    fuzz_cart_sink = sink;
    return 0;
}
