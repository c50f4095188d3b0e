// Runtime services for code beside the emulated machine (mod plugins and
// the game presentation module): side-effect-free memory access, RAM and
// CHR pokes, observers of RAM reads and returns, CPU registers, and the
// background-only picture layer. ROM read patches are in rom_patches.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bus.h"
#include "records/background_layer.h"
#include "records/ppu_types.h"

// Set and cleared by the isolated-call scope (mod_calls.h). The CHR,
// name-table and ROM services refuse while in_isolation is set.
extern uint8_t in_isolation;
extern uint8_t isolation_allows_hooks;

// A, X, Y, S, P (N V 1 D I Z C, bit 4 clear), a zero byte, PC.
struct ModCpuRegs {
    uint8_t a, x, y, s, p;
    uint8_t zero;
    uint16_t pc;
};
static_assert(sizeof(ModCpuRegs) == 8);

using ModReturnObserver = void (*)();

// Sets the bus's return hook to a wrapper that calls fn unless an isolated
// scope runs without hook permission; null clears both.
void cyc_set_return_observer(ModReturnObserver fn);
void cyc_set_ram_read_hook(RamReadHook fn);

uint8_t cyc_peek(uint16_t address);  // 0 where a read would have side effects
bool cyc_peek_checked(uint16_t address, uint8_t& value);
// CPU RAM, PRG-RAM at $6000-$7FFF while the board has it switched on, and the
// disk adapter's RAM at $6000-$DFFF. A byte watched as code tells the code
// watch before it changes.
bool cyc_poke_ram(uint16_t address, uint8_t value);
bool cyc_chr_poke(uint16_t ppu_address, uint8_t value);
// Bytes of the cartridge's CHR buffer: the CHR ROM allocation, then any
// CHR-RAM that follows it.
uint32_t cyc_chr_buffer_size();

// Copies length bytes into the name-table RAM (2 KB, or 4 KB with four-screen
// mirroring) at offset.
bool cyc_nametable_write(uint32_t offset, const uint8_t* bytes, size_t length);

// ROM images: the PRG ROM followed by the CHR ROM, with the loaded header's
// sizes. None for the disk system or without PRG ROM.
size_t cyc_rom_read(uint8_t* buffer, size_t capacity);  // the image size; copied when it fits
// The PRG bytes for writing in place; translated code is no longer used.
uint8_t* cyc_rom_writable(size_t& size);
bool cyc_rom_replace(const uint8_t* image, size_t size);
// As cyc_rom_replace, for images that change only data: a changed byte of
// translated code refuses the whole image, and translated code goes on.
bool cyc_rom_apply_data(const uint8_t* image, size_t size);

// Bit 0 pulse 1, 1 pulse 2, 2 triangle, 3 noise, 4 DMC: a set bit silences it.
void cyc_set_channel_mask(uint8_t mask);

void cyc_get_cpu_regs(ModCpuRegs& out);
void cyc_set_cpu_regs(const ModCpuRegs& regs);  // PC does not change

constexpr char background_state_name[] = "cyc.background";
constexpr uint32_t background_blob_size = 8 + ppu_screen_pixels * 2;

// The background layer (records/background_layer.h): on or off, clearing it;
// the first switch-on registers it with the save states.
void cyc_background_enable(bool on);
// The recorded layer as 0xFFRRGGBB colours; false while it is off or no
// whole frame has been recorded.
bool cyc_background_to_rgb(uint32_t* out);
